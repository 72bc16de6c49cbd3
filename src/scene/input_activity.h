// Input and the end on activity: the saver ends as soon as the user touches anything.
//
// Input setup creates the system mouse for the main window (replacing an
// earlier one); the mouse read fills the extended mouse record once per
// frame; ActivityCheck polls every virtual key 0-254 (mouse buttons included)
// and the mouse's X and Y movement, and on any activity ends the process at
// once with status 0 (the wheel alone does not count). Failures in the setup
// leave no mouse, silently; keys still work. Depends on platform/system/input.h.
#pragma once

#include <functional>
#include <memory>

#include "platform/d3d_types.h"
#include "platform/system/input.h"

namespace kv {

class InputActivity {
 public:
  // input is borrowed. endProcess ends the process with status 0; tests pass their own.
  explicit InputActivity(InputSystem* input,
                         std::function<void()> endProcess = &InputActivity::EndProcess);

  // Input setup for the window (borrowed). The result is informational only.
  Result SetUpInput(Window* window);
  // Zeroes the record, then fills it from the mouse (left zero without one or on failure).
  void ReadMouseState();
  // Any key down, or mouse X or Y movement in the last read.
  bool ActivityFound();
  // Ends the process on activity; returns only without it.
  void ActivityCheck();

  const MouseState2& mouseState() const { return mouseState_; }
  bool hasMouse() const { return mouse_ != nullptr; }

  // Normal termination with status 0: static objects are destroyed, no hook runs.
  static void EndProcess();

 private:
  InputSystem* input_;
  std::function<void()> endProcess_;
  std::unique_ptr<MouseDevice> mouse_;
  MouseState2 mouseState_;
};

}  // namespace kv
