// The daemon's window and our child in it: see hosted_window.h.
#include "platform/system/hosted_window.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/system/end_signals.h"
#include "platform/system/video.h"
#include "platform/system/window.h"
#include "platform/system/window_sdl.h"

namespace kv {

namespace {

// Xlib's own handler ends the process with status 1 on any error; we note and ignore them.
// One kind means the daemon has destroyed its window (and with it our child) while a
// frame was being drawn: the GL driver has then asked for a window that no longer exists
// and would go on with a size it never got. Nothing can be drawn any more, and ending
// at once, with the status a daemon expects of a module it stopped, is the clean way out.
int errorsSeen = 0;
bool hostGone = false;
bool quiet = false;            // while probing for a window that may not exist
bool closed = false;  // our side is gone: what the rest of the teardown meets is expected
::Window watched[2] = {0, 0};  // the daemon's window and our child

int OnXError(Display* display, XErrorEvent* event) {
  if (closed) return 0;
  const bool aboutOurs = event->resourceid != 0 &&
                         (event->resourceid == watched[0] || event->resourceid == watched[1]);
  if (aboutOurs && (event->error_code == BadWindow || event->error_code == BadDrawable))
    std::_Exit(0);
  if (!hostGone && !quiet && errorsSeen < 5) {
    char text[160];
    XGetErrorText(display, event->error_code, text, sizeof text);
    std::fprintf(stderr, "kelvara: X error ignored: %s (request %d)\n", text,
                 static_cast<int>(event->request_code));
  }
  ++errorsSeen;
  return 0;
}

// XScreenSaver and some desktops draw on a window they mark as the virtual root.
::Window VirtualRoot(Display* display, ::Window root) {
  const Atom vroot = XInternAtom(display, "__SWM_VROOT", False);
  ::Window rootReturn = 0, parent = 0, *children = nullptr;
  unsigned int count = 0;
  ::Window found = root;
  if (XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
    for (unsigned int i = 0; i < count && found == root; ++i) {
      Atom type = None;
      int format = 0;
      unsigned long items = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(display, children[i], vroot, 0, 1, False, XA_WINDOW, &type, &format,
                             &items, &after, &data) == Success &&
          type == XA_WINDOW && format == 32 && items == 1 && data) {
        found = *reinterpret_cast<::Window*>(data);
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
  }
  return found;
}

// The visual SDL gives a window of its own for OpenGL: its GL configuration is the one SDL
// then creates contexts from, so a window of that visual is one the driver can show them in.
VisualID SdlOpenGlVisual(Display* display) {
  if (!StartVideo().hasDisplay) return 0;
  SDL_Window* probe = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
  if (probe == nullptr) return 0;
  VisualID id = 0;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  XWindowAttributes attrs;
  if (SDL_GetWindowWMInfo(probe, &info) && info.subsystem == SDL_SYSWM_X11 &&
      XGetWindowAttributes(display, info.info.x11.window, &attrs))
    id = XVisualIDFromVisual(attrs.visual);
  SDL_DestroyWindow(probe);
  return id;
}

}  // namespace

void PrepareHostedVideo() {
  SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "x11", SDL_HINT_OVERRIDE);
  SDL_SetHintWithPriority(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1", SDL_HINT_OVERRIDE);
}

bool ParseWindowId(const std::string& text, unsigned long* id) {
  if (text.empty() || text[0] == '-' || text[0] == '+' || text[0] == ' ') return false;
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
  if (errno != 0 || end == text.c_str() || *end != '\0' || v == 0 || v > 0xFFFFFFFFull)
    return false;
  *id = static_cast<unsigned long>(v);
  return true;
}

struct HostedWindow::Impl {
  Display* display = nullptr;
  ::Window target = 0;
  ::Window child = 0;
  bool targetIsRoot = false;
  int width = 0, height = 0;
  Colormap colormap = 0;  // ours, when the child cannot take the daemon's visual
  bool closePosted = false;
  ~Impl() {
    // A fatal ending unwinds through here before the framework lets go of its window in ours;
    // it must still end with its own status, not the one of a window the daemon destroyed.
    closed = true;
    if (display) {
      if (child && !hostGone) XDestroyWindow(display, child);
      if (colormap) XFreeColormap(display, colormap);
      XCloseDisplay(display);
    }
  }
};

HostedWindow::HostedWindow(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
HostedWindow::~HostedWindow() = default;

std::unique_ptr<HostedWindow> HostedWindow::Open(unsigned long target, bool forOpenGl,
                                                 std::string* error) {
  auto impl = std::make_unique<Impl>();
  impl->display = XOpenDisplay(nullptr);
  if (impl->display == nullptr) {
    const char* name = std::getenv("DISPLAY");
    if (error) *error = std::string("cannot open the X display '") + (name ? name : "") + "'";
    return nullptr;
  }
  XSetErrorHandler(&OnXError);
  Display* d = impl->display;
  const ::Window root = DefaultRootWindow(d);
  impl->target = target ? target : VirtualRoot(d, root);
  impl->targetIsRoot = impl->target == root;

  const int errorsBefore = errorsSeen;
  XWindowAttributes attrs;
  quiet = true;
  const bool found = XGetWindowAttributes(d, impl->target, &attrs) && errorsSeen == errorsBefore;
  quiet = false;
  if (!found) {
    if (error) {
      char text[64];
      std::snprintf(text, sizeof text, "there is no X window 0x%lx", impl->target);
      *error = text;
    }
    return nullptr;
  }
  if (attrs.c_class == InputOnly) {
    if (error) *error = "the X window cannot be drawn into (it is input-only)";
    return nullptr;
  }
  impl->width = attrs.width;
  impl->height = attrs.height;
  XSelectInput(d, impl->target, StructureNotifyMask);

  // Our child takes the daemon's visual (a daemon picks one fit for OpenGL) unless SDL's
  // OpenGL contexts need another: SDL chooses their configuration from its own attributes,
  // and the driver shows a context only in a window of its visual (a 32-bit window of a
  // compositing desktop would refuse a 24-bit one). No background, so nothing flashes
  // before the first frame; no input selected, so the daemon's window gets it all.
  Visual* visual = attrs.visual;
  int depth = attrs.depth;
  Colormap colormap = attrs.colormap;
  const VisualID glVisual = forOpenGl ? SdlOpenGlVisual(d) : 0;
  if (glVisual != 0 && glVisual != XVisualIDFromVisual(attrs.visual)) {
    XVisualInfo wanted{};
    wanted.visualid = glVisual;
    int count = 0;
    XVisualInfo* found = XGetVisualInfo(d, VisualIDMask, &wanted, &count);
    if (found && count > 0) {
      visual = found->visual;
      depth = found->depth;
      impl->colormap = XCreateColormap(d, root, visual, AllocNone);
      colormap = impl->colormap;
    }
    if (found) XFree(found);
  }
  XSetWindowAttributes childAttrs{};
  unsigned long mask = CWBackPixmap | CWBorderPixel | CWColormap;
  childAttrs.background_pixmap = None;
  childAttrs.border_pixel = 0;
  childAttrs.colormap = colormap;
  if (impl->targetIsRoot) {
    // On the real root we are a top-level window: no window manager frames us, and we sit
    // below every other window, like a drawing on the root itself.
    childAttrs.override_redirect = True;
    mask |= CWOverrideRedirect;
  }
  impl->child = XCreateWindow(d, impl->target, 0, 0, static_cast<unsigned>(attrs.width),
                              static_cast<unsigned>(attrs.height), 0, depth, InputOutput, visual,
                              mask, &childAttrs);
  XMapWindow(d, impl->child);
  if (impl->targetIsRoot) XLowerWindow(d, impl->child);
  XSync(d, False);
  if (errorsSeen != errorsBefore) {
    if (error) *error = "cannot make a window inside the X window";
    return nullptr;
  }
  watched[0] = impl->target;
  watched[1] = impl->child;
  return std::unique_ptr<HostedWindow>(new HostedWindow(std::move(impl)));
}

unsigned long HostedWindow::target() const {
  return impl_->target;
}
int HostedWindow::width() const {
  return impl_->width;
}
int HostedWindow::height() const {
  return impl_->height;
}

std::unique_ptr<Window> HostedWindow::Adopt(bool wantOpenGl, std::string* error) {
  std::unique_ptr<Window> window = Window::Adopt(impl_->child, wantOpenGl, error);
  if (!window) return nullptr;
  Window* raw = window.get();
  window->SetMessagePump([this, raw] { Pump(*raw); });
  return window;
}

void HostedWindow::Pump(Window& window) {
  Impl& h = *impl_;
  if (h.closePosted) return;
  int width = h.width, height = h.height;
  while (XPending(h.display) > 0) {
    XEvent event;
    XNextEvent(h.display, &event);
    if (event.type == DestroyNotify && event.xdestroywindow.window == h.target) {
      hostGone = true;
    } else if (event.type == ConfigureNotify && event.xconfigure.window == h.target) {
      width = event.xconfigure.width;
      height = event.xconfigure.height;
    }
  }
  if (hostGone || EndRequested()) {
    h.closePosted = true;
    window.PostMessage(WindowMessage::Of(WindowMessage::Kind::Close));
    return;
  }
  if (width == h.width && height == h.height) return;
  h.width = width;
  h.height = height;
  XResizeWindow(h.display, h.child, static_cast<unsigned>(width), static_cast<unsigned>(height));
  XSync(h.display, False);
  // SDL keeps the size it first saw of a window it did not create; this tells it (our child
  // already has that size, so SDL's own resize request changes nothing).
  SDL_SetWindowSize(SdlWindowOf(window), width, height);
  if (h.targetIsRoot) {
    XLowerWindow(h.display, h.child);  // SDL raised it
    XFlush(h.display);
  }
  window.PostMessage(WindowMessage::Of(WindowMessage::Kind::EnterSizeMove));
  window.PostMessage(WindowMessage::Of(WindowMessage::Kind::ExitSizeMove));
}

}  // namespace kv
