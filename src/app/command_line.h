// The screensaver switch: the command line as the saver's host passes it.
//
// The Linux argument vector is rebuilt into one command line (the program path
// without its double quotes, quoted when it holds a space, the arguments joined
// by spaces) and decoded by the fixed rules: skip the program name, then one
// switch letter (after an optional '-' or '/'), case-insensitive, with an
// optional number.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

// RunMode values.
enum RunMode : int {
  kRunModeNone = 0,
  kRunModeConfigure = 1,
  kRunModePassword = 2,
  kRunModePreview = 3,
  kRunModeRun = 4,
};

struct SwitchDecode {
  RunMode mode = kRunModeNone;
  // Configure only: show the box owned by the foreground window (no number given), by the window
  // with handle `ownerHandle`, or by no window at all (empty command line).
  enum class Owner { None, Foreground, Handle } owner = Owner::None;
  std::uint64_t ownerHandle = 0;
};

std::string BuildCommandLine(const std::string& program, const std::vector<std::string>& args);
SwitchDecode DecodeSwitch(const std::string& commandLine);

}  // namespace kv
