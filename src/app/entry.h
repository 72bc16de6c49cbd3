// The program entry after the options: decode the switch and run the mode.
//
// Configure shows the information box; preview, list, password and unknown
// switches end at once with 0 and touch nothing; the run switch drives the
// application through Open and RunLoop with the cursor hidden. Reading the
// settings and catching the scene's fatal endings stay in main.cpp.
#pragma once

#include <functional>
#include <string>

#include "app/app_framework.h"
#include "app/command_line.h"

namespace kv {

struct EntryServices {
  MessageBoxes* messages = nullptr;                        // borrowed
  std::function<bool(const std::string&)> openWebAddress;  // the info box's OK
  std::string makerUrl;
};

// The process exit code: 0, or 1 when the run mode could not open (after its box).
int RunEntry(AppFramework& app, const std::string& commandLine, const EntryServices& services);

}  // namespace kv
