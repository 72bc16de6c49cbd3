// SDL video start-up: see video.h.
#include "platform/system/video.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace kv {

namespace {

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && v[0] != '\0';
}

// SDL's video start may ask for the session bus (for its input methods and screen-saver
// inhibition). With no session bus the bus library "autolaunches" one through dbus-launch,
// which stays behind after we end; a daemon starts us hundreds of times a night. Without a
// bus address and without the session's bus socket, the start is given an address that
// cannot connect, for the length of the start only (programs we start see the real
// environment).
bool SessionBusMissing() {
  if (std::getenv("DBUS_SESSION_BUS_ADDRESS") != nullptr) return false;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || runtime[0] == '\0') return true;
  return ::access((std::string(runtime) + "/bus").c_str(), F_OK) != 0;
}

bool InitWith(const char* driver) {
  if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
  const bool noBus = SessionBusMissing();
  if (noBus) ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // SDL's video start opens the X input method, which parses the locale's whole compose
  // table (thousands of lines, several milliseconds of the start) for composing text we
  // never take: any key ends the saver, and only key states are read. Unless the user names
  // a table, the start reads an empty one.
  const bool noCompose = std::getenv("XCOMPOSEFILE") == nullptr;
  if (noCompose) ::setenv("XCOMPOSEFILE", "/dev/null", 1);
  const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  if (noCompose) ::unsetenv("XCOMPOSEFILE");
  if (noBus) ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
  return ok;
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
  // The end signals are ours (end_signals.h), not turned into SDL's quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");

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
