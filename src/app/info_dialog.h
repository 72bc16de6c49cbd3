// The information box of the configure switch.
//
// A message box captioned with the title, the maker's web address (build
// setting KELVARA_MAKER_URL) and the three lines below it, with one OK button:
// OK opens the address in the user's browser and gives 1; closing the box
// opens nothing and gives 2. The owner window is not used: our boxes are
// always top-level.
#pragma once

#include <functional>
#include <string>

#include "platform/system/message_box.h"

namespace kv {

std::string InfoDialogText(const std::string& makerUrl);

// openAddress is called with the address when OK is pressed.
int InfoDialog(MessageBoxes& boxes, const std::string& caption, const std::string& makerUrl,
               const std::function<bool(const std::string&)>& openAddress);

}  // namespace kv
