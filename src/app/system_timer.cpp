// The program's frame timer: see system_timer.h.
//
// Interim: until the shared FrameTimer is in, the five commands are computed
// here over the same clocks.
#include "app/system_timer.h"

#include <cstdint>
#include <memory>

#include "platform/system/clocks.h"

namespace kv {

namespace {

class InterimTimer {
 public:
  explicit InterimTimer(std::optional<double> step) : step_(step) {}

  void FrameStarted() {
    if (step_) stepped_ += *step_;
  }

  double Command(int command) {
    const bool frozen = stop_ != 0.0;
    const double r = (frozen && command != 1 && command != 4) ? stop_ : Read();
    switch (command) {
      case 1:
        base_ += r - stop_;
        stop_ = 0.0;
        lastDelta_ = r;
        return 0.0;
      case 2:
        stop_ = r;
        return 0.0;
      case 4:
        return r;
      case 5:
        return r - base_;
      case 6: {
        const double d = r - lastDelta_;
        lastDelta_ = r;
        return d;
      }
      default:
        return -1.0;
    }
  }

 private:
  double Read() {
    if (step_) return 1000.0 + stepped_;  // a fixed origin well above 0, like a real clock
    return static_cast<double>(ReadCounter()) * 1e-9;
  }

  std::optional<double> step_;
  double stepped_ = 0.0;
  double stop_ = 0.0, base_ = 0.0, lastDelta_ = 0.0;
};

}  // namespace

void UseSystemTimer(std::optional<double> fixedStep, AppPlatform* platform) {
  auto timer = std::make_shared<InterimTimer>(fixedStep);
  platform->frameTimer = [timer](int command) { return timer->Command(command); };
  platform->frameStarted = [timer]() { timer->FrameStarted(); };
}

}  // namespace kv
