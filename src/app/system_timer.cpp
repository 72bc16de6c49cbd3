// The program's frame timer: see system_timer.h.
#include "app/system_timer.h"

#include <cmath>
#include <cstdint>
#include <memory>

#include "app/frame_timer.h"
#include "platform/system/system_clock.h"

namespace kv {

namespace {

// A counter that moves only when a frame starts, by exactly the step.
class SteppingClock : public TimerClock {
 public:
  explicit SteppingClock(double step) : step_(std::llround(step * 1e9)) {}
  bool QueryFrequency(std::int64_t* countsPerSecond) override {
    *countsPerSecond = 1000000000;
    return true;
  }
  std::int64_t QueryCounter() override { return count_; }
  double MillisecondSeconds() override { return static_cast<double>(count_) * 1e-9; }
  void Advance() { count_ += step_; }

 private:
  std::int64_t step_;
  std::int64_t count_ = 1000000000000;  // an origin well above 0, like a real clock's
};

// The clock and the timer that borrows it, kept alive together by the closures.
template <typename Clock>
struct ClockedTimer {
  template <typename... Args>
  explicit ClockedTimer(Args... args) : clock(args...), timer(clock) {}
  Clock clock;
  FrameTimer timer;
};

}  // namespace

void UseSystemTimer(std::optional<double> fixedStep, AppPlatform* platform) {
  if (fixedStep) {
    auto t = std::make_shared<ClockedTimer<SteppingClock>>(*fixedStep);
    platform->frameTimer = [t](TimerCommand command) { return t->timer.Command(command); };
    platform->frameStarted = [t]() { t->clock.Advance(); };
    return;
  }
  auto t = std::make_shared<ClockedTimer<SystemClock>>();
  platform->frameTimer = [t](TimerCommand command) { return t->timer.Command(command); };
  platform->frameStarted = nullptr;
}

}  // namespace kv
