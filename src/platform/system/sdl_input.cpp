// Keyboard and mouse through SDL: see input.h.
//
// A key tapped and released between two polls would be invisible in SDL's
// key state, so presses are also latched from the event stream until the
// poll has seen them once. On X the mouse asks the server for the pointer's
// position, so movement counts whether or not our window has the focus and
// the first read has a true baseline (SDL's cached global position can be
// stale at first and would look like a jump).
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <array>
#include <vector>

#include "platform/system/input.h"
#include "platform/system/video.h"
#include "platform/system/virtual_keys.h"
#include "platform/system/window_sdl.h"

namespace kv {

namespace {

int VirtualKeyOf(SDL_Scancode sc) {
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z) return kVkA + (sc - SDL_SCANCODE_A);
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) return kVk0 + 1 + (sc - SDL_SCANCODE_1);
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12) return kVkF1 + (sc - SDL_SCANCODE_F1);
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) return kVkF1 + 12 + (sc - SDL_SCANCODE_F13);
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9)
    return kVkNumpad0 + 1 + (sc - SDL_SCANCODE_KP_1);
  switch (sc) {
    case SDL_SCANCODE_0:
      return kVk0;
    case SDL_SCANCODE_KP_0:
      return kVkNumpad0;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER:
      return kVkReturn;
    case SDL_SCANCODE_ESCAPE:
      return kVkEscape;
    case SDL_SCANCODE_BACKSPACE:
      return kVkBack;
    case SDL_SCANCODE_TAB:
      return kVkTab;
    case SDL_SCANCODE_SPACE:
      return kVkSpace;
    case SDL_SCANCODE_MINUS:
      return kVkOemMinus;
    case SDL_SCANCODE_EQUALS:
      return kVkOemPlus;
    case SDL_SCANCODE_LEFTBRACKET:
      return kVkOem4;
    case SDL_SCANCODE_RIGHTBRACKET:
      return kVkOem6;
    case SDL_SCANCODE_BACKSLASH:
      return kVkOem5;
    case SDL_SCANCODE_SEMICOLON:
      return kVkOem1;
    case SDL_SCANCODE_APOSTROPHE:
      return kVkOem7;
    case SDL_SCANCODE_GRAVE:
      return kVkOem3;
    case SDL_SCANCODE_COMMA:
      return kVkOemComma;
    case SDL_SCANCODE_PERIOD:
      return kVkOemPeriod;
    case SDL_SCANCODE_SLASH:
      return kVkOem2;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return kVkOem102;
    case SDL_SCANCODE_CAPSLOCK:
      return kVkCapital;
    case SDL_SCANCODE_PRINTSCREEN:
      return kVkPrintScreen;
    case SDL_SCANCODE_SCROLLLOCK:
      return kVkScrollLock;
    case SDL_SCANCODE_PAUSE:
      return kVkPause;
    case SDL_SCANCODE_INSERT:
      return kVkInsert;
    case SDL_SCANCODE_HOME:
      return kVkHome;
    case SDL_SCANCODE_PAGEUP:
      return kVkPageUp;
    case SDL_SCANCODE_DELETE:
      return kVkDelete;
    case SDL_SCANCODE_END:
      return kVkEnd;
    case SDL_SCANCODE_PAGEDOWN:
      return kVkPageDown;
    case SDL_SCANCODE_RIGHT:
      return kVkRight;
    case SDL_SCANCODE_LEFT:
      return kVkLeft;
    case SDL_SCANCODE_DOWN:
      return kVkDown;
    case SDL_SCANCODE_UP:
      return kVkUp;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return kVkNumLock;
    case SDL_SCANCODE_KP_DIVIDE:
      return kVkDivide;
    case SDL_SCANCODE_KP_MULTIPLY:
      return kVkMultiply;
    case SDL_SCANCODE_KP_MINUS:
      return kVkSubtract;
    case SDL_SCANCODE_KP_PLUS:
      return kVkAdd;
    case SDL_SCANCODE_KP_PERIOD:
      return kVkDecimal;
    case SDL_SCANCODE_APPLICATION:
      return kVkApps;
    case SDL_SCANCODE_LCTRL:
      return kVkLeftControl;
    case SDL_SCANCODE_RCTRL:
      return kVkRightControl;
    case SDL_SCANCODE_LSHIFT:
      return kVkLeftShift;
    case SDL_SCANCODE_RSHIFT:
      return kVkRightShift;
    case SDL_SCANCODE_LALT:
      return kVkLeftMenu;
    case SDL_SCANCODE_RALT:
      return kVkRightMenu;
    case SDL_SCANCODE_LGUI:
      return kVkLeftWin;
    case SDL_SCANCODE_RGUI:
      return kVkRightWin;
    case SDL_SCANCODE_UNKNOWN:
      return -1;
    default:
      return kVkOtherKey;
  }
}

// The generic modifier codes are down when either side is.
int GenericModifierOf(int vk) {
  switch (vk) {
    case kVkLeftShift:
    case kVkRightShift:
      return kVkShift;
    case kVkLeftControl:
    case kVkRightControl:
      return kVkControl;
    case kVkLeftMenu:
    case kVkRightMenu:
      return kVkMenu;
    default:
      return -1;
  }
}

int VirtualKeyOfButton(int sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT:
      return kVkLeftButton;
    case SDL_BUTTON_RIGHT:
      return kVkRightButton;
    case SDL_BUTTON_MIDDLE:
      return kVkMiddleButton;
    case SDL_BUTTON_X1:
      return kVkExtraButton1;
    case SDL_BUTTON_X2:
      return kVkExtraButton2;
    default:
      return -1;
  }
}

// The pointer's position and buttons as the X server has them now, whichever window
// has the focus; without X (headless, other drivers) the motion SDL reports.
class SdlMouse : public MouseDevice {
 public:
  explicit SdlMouse(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
      // A connection of our own: queries on it never interleave with SDL's traffic.
      display_ = XOpenDisplay(DisplayString(info.info.x11.display));
      if (display_) root_ = DefaultRootWindow(display_);
    }
    Query(&lastX_, &lastY_, nullptr);
    SDL_AddEventWatch(&SdlMouse::Watch, this);
  }
  ~SdlMouse() override {
    SDL_DelEventWatch(&SdlMouse::Watch, this);
    if (display_) XCloseDisplay(display_);
  }

  bool GetState(MouseState2* state) override {
    *state = MouseState2{};
    int x = 0, y = 0;
    std::uint32_t buttons = 0;
    if (display_) {
      Query(&x, &y, &buttons);
      state->x = x - lastX_;
      state->y = y - lastY_;
      lastX_ = x;
      lastY_ = y;
    } else {
      state->x = motionX_;
      state->y = motionY_;
      buttons = SDL_GetMouseState(nullptr, nullptr);
    }
    motionX_ = motionY_ = 0;
    for (int b = 0; b < 5; ++b) state->buttons[b] = (buttons & SDL_BUTTON(b + 1)) ? 0x80 : 0;
    return true;
  }

 private:
  // Position on the root window and the buttons in SDL's numbering.
  void Query(int* x, int* y, std::uint32_t* buttons) {
    *x = *y = 0;
    if (!display_) return;
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(display_, root_, &root, &child, x, y, &wx, &wy, &mask)) return;
    if (buttons) {
      // X buttons 4 and 5 are the wheel; they are not buttons here.
      *buttons = ((mask & Button1Mask) ? SDL_BUTTON_LMASK : 0) |
                 ((mask & Button2Mask) ? SDL_BUTTON_MMASK : 0) |
                 ((mask & Button3Mask) ? SDL_BUTTON_RMASK : 0);
    }
  }

  static int Watch(void* self, SDL_Event* e) {
    auto* mouse = static_cast<SdlMouse*>(self);
    if (e->type == SDL_MOUSEMOTION && !mouse->display_) {
      mouse->motionX_ += e->motion.xrel;
      mouse->motionY_ += e->motion.yrel;
    }
    return 0;
  }

  Display* display_ = nullptr;
  ::Window root_ = 0;
  int lastX_ = 0, lastY_ = 0;
  int motionX_ = 0, motionY_ = 0;
};

class SdlInput : public InputSystem {
 public:
  SdlInput() {
    for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
      const int vk = VirtualKeyOf(static_cast<SDL_Scancode>(sc));
      if (vk < 0) continue;
      scancodes_[vk].push_back(sc);
      const int generic = GenericModifierOf(vk);
      if (generic >= 0) scancodes_[generic].push_back(sc);
    }
    SDL_AddEventWatch(&SdlInput::Watch, this);
  }
  ~SdlInput() override { SDL_DelEventWatch(&SdlInput::Watch, this); }

  bool KeyDown(int vk) override {
    if (vk < 0 || vk >= kVirtualKeyCount) return false;
    // No pump here: the message loop pumps before every frame, so the state is that frame's.
    bool down = latched_[vk];
    latched_[vk] = false;
    int numKeys = 0;
    const Uint8* keys = SDL_GetKeyboardState(&numKeys);
    for (int sc : scancodes_[vk])
      if (sc < numKeys && keys[sc]) down = true;
    if (vk >= kVkLeftButton && vk <= kVkExtraButton2 && vk != 3) {
      const Uint32 buttons =
          SDL_GetGlobalMouseState(nullptr, nullptr) | SDL_GetMouseState(nullptr, nullptr);
      for (int b = 1; b <= 5; ++b)
        if ((buttons & SDL_BUTTON(b)) && VirtualKeyOfButton(b) == vk) down = true;
    }
    return down;
  }

  std::unique_ptr<MouseDevice> CreateMouse(Window* window) override {
    return std::make_unique<SdlMouse>(window ? SdlWindowOf(*window) : nullptr);
  }

 private:
  static int Watch(void* self, SDL_Event* e) {
    auto* input = static_cast<SdlInput*>(self);
    int vk = -1;
    if (e->type == SDL_KEYDOWN) {
      vk = VirtualKeyOf(e->key.keysym.scancode);
      const int generic = GenericModifierOf(vk);
      if (generic >= 0) input->latched_[generic] = true;
    } else if (e->type == SDL_MOUSEBUTTONDOWN) {
      vk = VirtualKeyOfButton(e->button.button);
    }
    if (vk >= 0 && vk < kVirtualKeyCount) input->latched_[vk] = true;
    return 0;
  }

  std::array<std::vector<int>, kVirtualKeyCount> scancodes_;
  std::array<bool, kVirtualKeyCount> latched_{};
};

}  // namespace

std::unique_ptr<InputSystem> CreateSdlInput() {
  if (!StartVideo().started) return nullptr;
  return std::make_unique<SdlInput>();
}

}  // namespace kv
