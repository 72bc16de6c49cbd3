// The program's one window, its messages and its cursor.
//
// Wraps an SDL window. SDL events become WindowMessages, taken with peek/get
// semantics by the framework's message loop; events that are not messages
// (keys, buttons, motion) only update SDL's input state, which input.h reads.
// "Fullscreen" is a borderless window covering the display: the video mode and
// the gamma of the display are never touched. No SDL type appears here; the
// devices reach the SDL window through window_sdl.h.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/frame_sink.h"
#include "platform/system/window_message.h"

namespace kv {

struct WindowRect {
  int x = 0, y = 0, width = 0, height = 0;
};

class Window {
 public:
  // wantOpenGl: create the window so that an OpenGL device can draw into it (when
  // OpenGL is available at all). The window stays hidden until Place or
  // SetFullscreen(true). Null with *error set when no window can be had.
  static std::unique_ptr<Window> Create(const std::string& title, int clientWidth, int clientHeight,
                                        bool wantOpenGl, std::string* error);
  // Draws into an existing X window of someone else's (hosted mode). SDL delivers no
  // events for it: size changes and its end come from a message pump (SetMessagePump).
  static std::unique_ptr<Window> Adopt(unsigned long xWindow, bool wantOpenGl,
                                       std::string* error);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // ---- Placement and style ----
  WindowRect Rect() const;             // position and client size, in screen pixels
  WindowRect ClientRect() const;       // 0, 0, client width, client height
  void Place(const WindowRect& rect);  // decorated, at this position and client size, shown
  // true: borderless, covering the display; false: decorated (place it afterwards).
  void SetFullscreen(bool fullscreen);
  bool Fullscreen() const { return fullscreen_; }
  void SetMinimumSize(int width, int height);
  bool OpenGl() const;     // created for an OpenGL device
  bool OnDisplay() const;  // on a real display (not the headless driver)

  // ---- Messages ----
  // Takes (remove) or looks at the next message without blocking; false when none waits.
  bool PeekMessage(WindowMessage* message, bool remove);
  // Takes the next message, waiting for one.
  void GetMessage(WindowMessage* message);
  void PostMessage(const WindowMessage& message);
  void PostQuit(int exitCode);
  // Runs before every look at the queue (and while waiting), on the loop's thread; it may
  // post messages. Null: none.
  void SetMessagePump(std::function<void()> pump) { pump_ = std::move(pump); }

  // ---- Cursor ----
  void SetCursorVisible(bool visible);

  // Puts software-rendered frames on screen (the window surface), letterboxed.
  FrameSink* SurfaceSink();

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  explicit Window(std::unique_ptr<Impl> impl);
  void Translate(const void* sdlEvent);
  void NoteEndSignal();

  std::unique_ptr<Impl> impl_;
  std::deque<WindowMessage> queue_;
  std::function<void()> pump_;
  bool fullscreen_ = false;
  bool endSignalSeen_ = false;
};

}  // namespace kv
