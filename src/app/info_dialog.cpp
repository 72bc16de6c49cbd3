// The information box: see info_dialog.h.
#include "app/info_dialog.h"

namespace kv {

// Builds the box's text and shows it, opening the address only on OK.
std::string InfoDialogText(const std::string& makerUrl) {
  return "Please visit our site " + makerUrl +
         "\n"
         "- games\n"
         "- screensavers\n"
         "- free downloads";
}

int InfoDialog(MessageBoxes& boxes, const std::string& caption, const std::string& makerUrl,
               const std::function<bool(const std::string&)>& openAddress) {
  const int answer = boxes.Show(caption, InfoDialogText(makerUrl), MessageIcon::Information);
  // Answers other than OK are folded into kMessageClosed.
  if (answer != kMessageOk) return kMessageClosed;
  // The callback may be empty, and its result does not change the return value.
  if (openAddress) openAddress(makerUrl);
  return kMessageOk;
}

}  // namespace kv
