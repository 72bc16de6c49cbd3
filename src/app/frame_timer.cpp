// The five frame-timer commands over either back end.
#include "app/frame_timer.h"

namespace kv {

FrameTimer::Reading FrameTimer::Read() {
  Reading r;
  if (counter_) {
    r.count = clock_.QueryCounter();
  } else {
    r.seconds = clock_.MillisecondSeconds();
  }
  return r;
}

double FrameTimer::Seconds(const Reading& later, const Reading& earlier) const {
  if (counter_) return static_cast<double>(later.count - earlier.count) / frequency_;
  return later.seconds - earlier.seconds;
}

double FrameTimer::Command(TimerCommand command) {
  if (!started_) {
    started_ = true;
    std::int64_t frequency = 0;
    // A counter that claims zero (or negative) ticks per second cannot be
    // divided by; the millisecond clock takes over as if there were none.
    counter_ = clock_.QueryFrequency(&frequency) && frequency > 0;
    frequency_ = counter_ ? frequency : 0;
  }

  const bool useStop = frozen_ && command != kTimerResume && command != kTimerAbsolute;
  const Reading r = useStop ? stop_ : Read();
  switch (command) {
    case kTimerResume: {
      // The stop value counts as 0 while running, so the first resume of the
      // run moves the base to the current time.
      const Reading stop = frozen_ ? stop_ : Reading{};
      base_.count += r.count - stop.count;
      base_.seconds += r.seconds - stop.seconds;
      frozen_ = false;
      stop_ = Reading{};
      lastDelta_ = r;
      return 0.0;
    }
    case kTimerFreeze:
      frozen_ = true;
      stop_ = r;
      return 0.0;
    case kTimerAbsolute:
      return Seconds(r, Reading{});
    case kTimerSceneTime:
      return Seconds(r, base_);
    case kTimerDelta: {
      const double delta = Seconds(r, lastDelta_);
      lastDelta_ = r;
      return delta;
    }
    default:
      return -1.0;
  }
}

}  // namespace kv
