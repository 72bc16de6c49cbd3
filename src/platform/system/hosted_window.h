// Drawing into a window that a screen-saver daemon (or its settings dialog) owns.
//
// HostedWindow watches the daemon's window on an X connection of its own:
// SDL delivers no events for a window it did not create, so size changes and
// the window's destruction are read here. The devices draw into a child window
// of ours that fills the daemon's window, of its visual where OpenGL allows; it selects no
// input, so the daemon's window still gets every key and click. The message
// pump it installs on the adopted Window turns a resize into the framework's
// size/move messages and the window's end, or an end signal (end_signals.h), into a close.
// Depends on Xlib, SDL (video hints, the adopted window) and window.h.
#pragma once

#include <memory>
#include <string>

namespace kv {

class Window;

// Before anything starts SDL's video: its X11 driver (the Wayland one cannot adopt an X
// window), and the system's screen saver left allowed, as the daemon runs us under it.
void PrepareHostedVideo();

// The X window id in `text`: decimal or 0x hexadecimal, above 0. False when it is not one.
bool ParseWindowId(const std::string& text, unsigned long* id);

class HostedWindow {
 public:
  // target: an X window id, or 0 for the root window (a daemon's virtual root when there is
  // one). forOpenGl: the OpenGL device may draw there. Null with *error set when there is
  // no display or no such window.
  static std::unique_ptr<HostedWindow> Open(unsigned long target, bool forOpenGl,
                                            std::string* error);
  ~HostedWindow();
  HostedWindow(const HostedWindow&) = delete;
  HostedWindow& operator=(const HostedWindow&) = delete;

  unsigned long target() const;
  int width() const;
  int height() const;

  // The window the devices draw into, with the pump installed. Keep this object alive
  // while the returned window is used.
  std::unique_ptr<Window> Adopt(bool wantOpenGl, std::string* error);

 private:
  struct Impl;
  explicit HostedWindow(std::unique_ptr<Impl> impl);
  void Pump(Window& window);
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv
