// The SDL window and its messages: see window.h.
#include "platform/system/window.h"

#include <SDL.h>

#include "platform/gl/gl_device.h"
#include "platform/system/display_covers.h"
#include "platform/system/end_signals.h"
#include "platform/system/surface_sink.h"
#include "platform/system/video.h"
#include "platform/system/window_manager.h"
#include "platform/system/window_sdl.h"

namespace kv {

struct Window::Impl {
  SDL_Window* window = nullptr;
  bool openGl = false;
  bool onDisplay = false;
  std::unique_ptr<kv::SurfaceSink> sink;
  std::unique_ptr<DisplayCovers> covers;  // the other monitors, while fullscreen
  ~Impl() {
    covers.reset();
    if (window) SDL_DestroyWindow(window);
  }
};

SDL_Window* SdlWindowOf(const Window& window) {
  return window.impl()->window;
}

std::unique_ptr<Window> Window::Create(const std::string& title, int clientWidth, int clientHeight,
                                       bool wantOpenGl, std::string* error) {
  const VideoStatus& video = StartVideo();
  if (!video.started) {
    if (error) *error = "no video: " + video.error;
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->onDisplay = video.hasDisplay;
  impl->openGl = wantOpenGl && video.hasDisplay && OpenGlAvailable();
  // Shown only once placed or covering the display: a window mapped at its first size
  // would show an empty rectangle before the first frame.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIDDEN;
  if (impl->openGl) flags |= SDL_WINDOW_OPENGL;
  impl->window = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  clientWidth, clientHeight, flags);
  if (impl->window == nullptr) {
    if (error) *error = std::string("cannot create the window: ") + SDL_GetError();
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

std::unique_ptr<Window> Window::Adopt(unsigned long xWindow, bool wantOpenGl,
                                      std::string* error) {
  const VideoStatus& video = StartVideo();
  if (!video.started || !video.hasDisplay) {
    if (error) *error = "no X display: " + (video.error.empty() ? video.driver : video.error);
    return nullptr;
  }
  auto impl = std::make_unique<Impl>();
  impl->onDisplay = true;
  impl->openGl = wantOpenGl && OpenGlAvailable();
  // Without this hint SDL adopts the window for its software surfaces only.
  SDL_SetHint(SDL_HINT_VIDEO_FOREIGN_WINDOW_OPENGL, impl->openGl ? "1" : "0");
  impl->window = SDL_CreateWindowFrom(reinterpret_cast<const void*>(xWindow));
  if (impl->window == nullptr) {
    if (error) *error = std::string("cannot draw into the window: ") + SDL_GetError();
    return nullptr;
  }
  return std::unique_ptr<Window>(new Window(std::move(impl)));
}

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Window::~Window() {
  // Leave the system's screen saver as SDL found it.
  if (fullscreen_) SDL_EnableScreenSaver();
}

WindowRect Window::Rect() const {
  WindowRect r;
  SDL_GetWindowPosition(impl_->window, &r.x, &r.y);
  SDL_GetWindowSize(impl_->window, &r.width, &r.height);
  return r;
}

WindowRect Window::ClientRect() const {
  WindowRect r;
  SDL_GetWindowSize(impl_->window, &r.width, &r.height);
  return r;
}

void Window::Place(const WindowRect& rect) {
  SDL_SetWindowSize(impl_->window, rect.width, rect.height);
  SDL_SetWindowPosition(impl_->window, rect.x, rect.y);
  SDL_ShowWindow(impl_->window);
}

void Window::SetFullscreen(bool fullscreen) {
  SDL_Window* w = impl_->window;
  if (fullscreen) {
    SDL_Rect bounds;
    const int display = 0;  // the primary display: SDL lists it first
    if (SDL_GetDisplayBounds(display, &bounds) != 0) {
      bounds = SDL_Rect{0, 0, 0, 0};
      SDL_GetWindowSize(w, &bounds.w, &bounds.h);
    }
    SDL_SetWindowBordered(w, SDL_FALSE);
    SDL_SetWindowResizable(w, SDL_FALSE);
    SDL_SetWindowPosition(w, bounds.x, bounds.y);
    SDL_SetWindowSize(w, bounds.w, bounds.h);
    // Desktop fullscreen asks a window manager to keep panels below us; it never changes
    // the video mode. Without a window manager the geometry above already covers the display,
    // and the request would only wait (100 ms) for an answer that never comes.
    if (WindowManagerRunning(w)) SDL_SetWindowFullscreen(w, SDL_WINDOW_FULLSCREEN_DESKTOP);
    if (!impl_->covers) impl_->covers = std::make_unique<DisplayCovers>(display);
    SDL_ShowWindow(w);
    SDL_RaiseWindow(w);
    // While we cover the display, the system must not blank or power it down.
    SDL_DisableScreenSaver();
  } else {
    impl_->covers.reset();
    SDL_SetWindowFullscreen(w, 0);
    SDL_SetWindowBordered(w, SDL_TRUE);
    SDL_SetWindowResizable(w, SDL_TRUE);
    if (fullscreen_) SDL_EnableScreenSaver();
  }
  fullscreen_ = fullscreen;
}

void Window::SetMinimumSize(int width, int height) {
  SDL_SetWindowMinimumSize(impl_->window, width, height);
}

bool Window::OpenGl() const {
  return impl_->openGl;
}
bool Window::OnDisplay() const {
  return impl_->onDisplay;
}

void Window::Translate(const void* sdlEvent) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdlEvent);
  using Kind = WindowMessage::Kind;
  switch (e.type) {
    case SDL_QUIT:
      queue_.push_back(WindowMessage::Of(Kind::Close));
      break;
    case SDL_MOUSEMOTION:
      queue_.push_back(WindowMessage::Of(Kind::SetCursor));
      break;
    case SDL_WINDOWEVENT:
      if (impl_->covers && impl_->covers->Owns(e.window.windowID)) {
        // A black cover on another monitor: only its paint is ours to do.
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) impl_->covers->Repaint();
        break;
      }
      switch (e.window.event) {
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED: {
          WindowMessage m = WindowMessage::Of(Kind::Size);
          queue_.push_back(m);
          break;
        }
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_MINIMIZED: {
          WindowMessage m = WindowMessage::Of(Kind::Size);
          m.minimised = true;
          queue_.push_back(m);
          break;
        }
        case SDL_WINDOWEVENT_EXPOSED:
          queue_.push_back(WindowMessage::Of(Kind::Paint));
          break;
        case SDL_WINDOWEVENT_CLOSE:
          queue_.push_back(WindowMessage::Of(Kind::Close));
          break;
        case SDL_WINDOWEVENT_ENTER:
          queue_.push_back(WindowMessage::Of(Kind::SetCursor));
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          // SDL reports a finished resize only; it stands for a whole size/move loop.
          queue_.push_back(WindowMessage::Of(Kind::EnterSizeMove));
          queue_.push_back(WindowMessage::Of(Kind::ExitSizeMove));
          break;
        default:
          break;
      }
      break;
    default:
      break;  // input events only update SDL's state
  }
}

// An end signal closes the window like the user would, once.
void Window::NoteEndSignal() {
  if (endSignalSeen_ || !EndRequested()) return;
  endSignalSeen_ = true;
  queue_.push_back(WindowMessage::Of(WindowMessage::Kind::Close));
}

bool Window::PeekMessage(WindowMessage* message, bool remove) {
  if (pump_) pump_();
  NoteEndSignal();
  SDL_Event e;
  while (queue_.empty() && SDL_PollEvent(&e)) Translate(&e);
  if (queue_.empty()) return false;
  *message = queue_.front();
  if (remove) queue_.pop_front();
  return true;
}

void Window::GetMessage(WindowMessage* message) {
  SDL_Event e;
  while (queue_.empty()) {
    // The pump's sources and the end signals are not SDL's: look at them often.
    if (pump_) pump_();
    NoteEndSignal();
    if (!queue_.empty()) break;
    if (SDL_WaitEventTimeout(&e, 20)) Translate(&e);
  }
  *message = queue_.front();
  queue_.pop_front();
}

void Window::PostMessage(const WindowMessage& message) {
  queue_.push_back(message);
}

void Window::PostQuit(int exitCode) {
  WindowMessage m = WindowMessage::Of(WindowMessage::Kind::Quit);
  m.exitCode = exitCode;
  queue_.push_back(m);
}

void Window::SetCursorVisible(bool visible) {
  SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

FrameSink* Window::SurfaceSink() {
  if (!impl_->sink) impl_->sink = std::make_unique<kv::SurfaceSink>(impl_->window);
  return impl_->sink.get();
}

}  // namespace kv
