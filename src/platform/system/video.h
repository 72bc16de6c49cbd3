// Starting SDL's video for the process, with a deliberate choice of driver.
//
// With neither DISPLAY nor WAYLAND_DISPLAY set (and no SDL_VIDEODRIVER chosen
// by the user) SDL would fall back to a driver that reports a 0 x 0 mode; we
// pick the "dummy" driver instead, which gives one usable mode and window
// surfaces, so the software device can render headless. Everything else in
// this folder calls StartVideo first; it is idempotent.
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
