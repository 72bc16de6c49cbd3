// Hosted mode: the program as a screen-saver daemon's module, drawing into the daemon's window.
//
// The daemons' conventions: `-root`, `-window-id ID` (decimal or 0x hex) and the
// environment variable XSCREENSAVER_WINDOW name the window; `-fps` keeps the
// statistics line on; `-delay MICROSECONDS` sleeps between frames; `-brightness N`
// (0-255) stands in for the settings' brightness, for the daemons' configuration dialogs. Each is
// also accepted with two dashes, anywhere on the command line; the rest goes to the program's
// options and the screensaver switch. In hosted mode the daemon decides when the saver ends: input
// does not end it; SIGTERM, SIGINT and SIGHUP end it by that signal (end_signals.h), the
// window's destruction with status 0.
// Depends on app_framework.h and platform/system/hosted_window.h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/app_framework.h"

namespace kv {

struct HostedOptions {
  bool root = false;
  std::string windowId;  // as given; empty: none
  bool fps = false;
  std::optional<std::uint32_t> delayMicroseconds;
  std::optional<int> brightness;  // 0..255
};

struct HostedParse {
  HostedOptions options;
  std::vector<std::string> rest;  // argv without the hosted options; rest[0] is the program
};

// False, with what is wrong in *error, for a hosted option with a bad value.
bool ParseHostedOptions(int argc, const char* const* argv, HostedParse* out, std::string* error);

// Where to draw. windowId 0 with hosted set: the root window.
struct HostedTarget {
  bool hosted = false;
  unsigned long windowId = 0;
};

// environmentWindow: XSCREENSAVER_WINDOW or null. When set it names the window -root means,
// and alone (no switch) it stands for -root; -window-id wins over both. False, with what is
// wrong in *error, when the command line (or the environment) is refused.
bool ResolveHostedTarget(const HostedOptions& hosted, const ProgramOptions& options,
                         const char* environmentWindow, HostedTarget* out, std::string* error);

// The sleep before every frame: -delay, else 20 ms in a daemon's window (the daemons'
// configuration shows that as the default of its frame-rate slider), else none.
std::uint32_t FrameDelay(const HostedOptions& hosted, const HostedTarget& target);

// The frame timer for these options, sleeping `delay` before every frame.
void UseDelayedTimer(const ProgramOptions& options, std::uint32_t delayMicroseconds,
                     AppPlatform* platform);

// Runs the application in the target window until the daemon ends it; the exit status.
// `platform` is completed here (window, hosted flag) and handed to the application.
int RunHosted(AppFramework& app, const HostedTarget& target, AppPlatform platform);

// The usage lines of the hosted options, for --help.
std::string HostedUsageText();

}  // namespace kv
