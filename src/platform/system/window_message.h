// The messages the window delivers to the application.
//
// Window events become these small typed messages, in the order they happened.
// Only what the framework handles exists here; events the windowing system
// cannot produce (menus, power broadcasts, hit tests) simply never arrive.
// No SDL types: the application folders include this.
#pragma once

namespace kv {

struct WindowMessage {
  enum class Kind {
    Size,           // minimised or restored/resized; see `minimised`
    Paint,          // part of the window must be redrawn
    Close,          // the user (or the program) asks the window to close
    SetCursor,      // the pointer entered or moved over the window
    EnterSizeMove,  // an interactive resize began
    ExitSizeMove,   // an interactive resize ended; the client size may differ
    Quit,           // the message loop ends; `exitCode` is its result
  };

  Kind kind = Kind::Paint;
  bool minimised = false;  // Size: the window is minimised or hidden
  int exitCode = 0;        // Quit

  static WindowMessage Of(Kind k) {
    WindowMessage m;
    m.kind = k;
    return m;
  }
};

}  // namespace kv
