// Keyboard and mouse as the saver reads them: asynchronous key state and a relative mouse.
//
// KeyDown answers for the virtual-key codes 0-254 (letters, digits, modifiers,
// function keys, arrows and the mouse buttons, see virtual_keys.h). A
// MouseDevice reports movement since its previous read, like a relative
// pointing device; it is created for the window the saver runs in. The SDL
// implementation is in sdl_input.cpp; tests supply their own.
#pragma once

#include <cstdint>
#include <memory>

namespace kv {

class Window;

// The extended mouse state record: relative X, Y, wheel and eight buttons.
struct MouseState2 {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t z = 0;
  std::uint8_t buttons[8] = {};
};

class MouseDevice {
 public:
  virtual ~MouseDevice() = default;
  // Fills the movement since the previous read; false when the device cannot be read.
  virtual bool GetState(MouseState2* state) = 0;
};

class InputSystem {
 public:
  virtual ~InputSystem() = default;
  // Whether the key (or mouse button) with this virtual-key code is held now.
  virtual bool KeyDown(int virtualKey) = 0;
  // The system mouse for `window` (borrowed); null when there is none.
  virtual std::unique_ptr<MouseDevice> CreateMouse(Window* window) = 0;
};

// Keyboard and mouse through SDL; needs the video subsystem (video.h).
std::unique_ptr<InputSystem> CreateSdlInput();

}  // namespace kv
