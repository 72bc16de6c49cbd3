// Window manager check: see window_manager.h.
#include "platform/system/window_manager.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kv {

namespace {

// A stale check window is gone: asking about it must fail quietly, not end the program.
int IgnoreXError(Display*, XErrorEvent*) {
  return 0;
}

// The window a root or check window names in its _NET_SUPPORTING_WM_CHECK, or 0.
::Window CheckWindowOf(Display* display, ::Window of) {
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  ::Window named = 0;
  if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &after, &data) == Success &&
      type == XA_WINDOW && format == 32 && count == 1 && data)
    named = *reinterpret_cast<::Window*>(data);
  if (data) XFree(data);
  return named;
}

}  // namespace

bool WindowManagerRunning(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
    return true;
  Display* display = info.info.x11.display;
  const ::Window named = CheckWindowOf(display, DefaultRootWindow(display));
  if (named == 0) return false;
  // A manager that died leaves the root's property behind; a live one's window names itself.
  XSync(display, False);
  int (*previous)(Display*, XErrorEvent*) = XSetErrorHandler(IgnoreXError);
  const bool live = CheckWindowOf(display, named) == named;
  XSync(display, False);
  XSetErrorHandler(previous);
  return live;
}

}  // namespace kv
