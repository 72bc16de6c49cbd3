// Input and the end on activity: see input_activity.h.
#include "scene/input_activity.h"

#include <cstdlib>

#include "platform/system/virtual_keys.h"

namespace kv {

InputActivity::InputActivity(InputSystem* input, std::function<void()> endProcess)
    : input_(input), endProcess_(std::move(endProcess)) {}

void InputActivity::EndProcess() {
  std::exit(0);
}

Result InputActivity::SetUpInput(Window* window) {
  mouse_.reset();
  if (input_ == nullptr) return E_FAIL;
  mouse_ = input_->CreateMouse(window);
  return mouse_ ? S_OK : E_FAIL;
}

void InputActivity::ReadMouseState() {
  mouseState_ = MouseState2{};
  if (mouse_ && !mouse_->GetState(&mouseState_)) mouseState_ = MouseState2{};
}

bool InputActivity::ActivityFound() {
  bool keyDown = false;
  // Every code is polled even after a down key, as the key state's latches expect.
  for (int vk = 0; vk < kVirtualKeyCount; ++vk)
    if (input_ && input_->KeyDown(vk)) keyDown = true;
  return keyDown || mouseState_.x != 0 || mouseState_.y != 0;
}

void InputActivity::ActivityCheck() {
  if (ActivityFound() && endProcess_) endProcess_();
}

}  // namespace kv
