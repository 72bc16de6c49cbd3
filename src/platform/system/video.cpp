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

VideoStatus Start() {
  VideoStatus status;
  if (!EnvSet("SDL_VIDEODRIVER") && !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY")) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
  }
  // We decide ourselves when the system's screen saver and power saving are held off
  // (only while our window is fullscreen), instead of SDL's blanket default.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Window surfaces through the display's own framebuffer: SDL's accelerated variant would
  // re-create our window behind our back (and warp the pointer, which looks like activity).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // A click on our window must count as a button press even before it has the focus.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    status.error = SDL_GetError();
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
