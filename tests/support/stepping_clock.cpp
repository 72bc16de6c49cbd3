// The stepping clock's answers; see stepping_clock.h.
#include "stepping_clock.h"

namespace kv::testing {

// Records each command, then answers it from `now`; while frozen, scene time and deltas use the
// stop time instead.
double SteppingClock::Command(TimerCommand command) {
  commands.push_back(command);
  const bool frozen = stop_ != 0.0;
  const double t = (frozen && command != kTimerResume && command != kTimerAbsolute) ? stop_ : now;
  switch (command) {
    case kTimerResume:
      // Frozen at 5 and resumed at 8, base_ grows by 3, so scene time continues where it stopped.
      base_ += t - stop_;
      stop_ = 0.0;
      lastDelta_ = t;
      return 0.0;
    case kTimerFreeze:
      stop_ = t;
      return 0.0;
    case kTimerAbsolute:
      return t;
    case kTimerSceneTime:
      return t - base_;
    case kTimerDelta: {
      const double d = t - lastDelta_;
      lastDelta_ = t;
      return d;
    }
    default:
      return -1.0;
  }
}

}  // namespace kv::testing
