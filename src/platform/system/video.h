// Starting SDL's video for the process, with a deliberate choice of driver.
//
// SDL_VIDEODRIVER, when the user sets it, decides. Otherwise a named display
// (DISPLAY, else WAYLAND_DISPLAY) is opened with its own driver, and failing to
// open it is an error rather than a silent fall back to SDL's "offscreen"
// driver (which reports a 0 x 0 mode). With no display named at all we pick the
// "dummy" driver: one usable mode and window surfaces, so the software device
// renders headless. Everything else in this folder calls StartVideo first; it
// is idempotent.
#pragma once

#include <string>

namespace kv {

struct VideoStatus {
  bool started = false;     // SDL's video subsystem is up
  bool hasDisplay = false;  // a real display (not the dummy or offscreen driver)
  std::string driver;       // SDL's driver name, "" when not started
  std::string error;        // why it did not start
};

const VideoStatus& StartVideo();

}  // namespace kv
