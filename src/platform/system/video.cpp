// SDL video start-up: see video.h.
#include "platform/system/video.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace kv {

namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0';
}

bool InitWith(const char* driver) {
  if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

VideoStatus Start() {
  VideoStatus status;
  // We decide ourselves when the system's screen saver and power saving are held off
  // (only while our window is fullscreen), instead of SDL's blanket default.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Window surfaces through the display's own framebuffer: SDL's accelerated variant would
  // re-create our window behind our back (and warp the pointer, which looks like activity).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click on our window must count as a button press even before it has the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");

  bool ok = false;
  if (EnvSet("SDL_VIDEODRIVER")) {
    ok = InitWith(nullptr);  // the user's choice
  } else if (EnvSet("DISPLAY") || EnvSet("WAYLAND_DISPLAY")) {
    // Only the display that was named: if it cannot be opened, that is an error, not a
    // reason to run unseen on a headless driver.
    ok = (EnvSet("DISPLAY") && InitWith("x11")) ||
         (EnvSet("WAYLAND_DISPLAY") && InitWith("wayland"));
  } else {
    ok = InitWith("dummy");
  }
  if (!ok) {
    const char* display = std::getenv("DISPLAY");
    status.error = std::string("cannot open the display") +
                   (display && display[0] ? std::string(" ") + display : std::string()) +
                   ": " + SDL_GetError();
    return status;
  }
  status.started = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  status.driver = driver ? driver : "";
  status.hasDisplay = status.driver != "dummy" && status.driver != "offscreen";
  return status;
}

}  // namespace

const VideoStatus& StartVideo() {
  static const VideoStatus status = Start();
  return status;
}

}  // namespace kv
