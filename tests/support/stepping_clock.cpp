// The stepping clock's answers; see stepping_clock.h.
#include "stepping_clock.h"

namespace kv::testing {

double SteppingClock::Command(int command) {
  commands.push_back(command);
  const bool frozen = stop_ != 0.0;
  const double t = (frozen && command != 1 && command != 4) ? stop_ : now;
  switch (command) {
    case 1:
      base_ += t - stop_;
      stop_ = 0.0;
      lastDelta_ = t;
      return 0.0;
    case 2:
      stop_ = t;
      return 0.0;
    case 4:
      return t;
    case 5:
      return t - base_;
    case 6: {
      const double d = t - lastDelta_;
      lastDelta_ = t;
      return d;
    }
    default:
      return -1.0;
  }
}

}  // namespace kv::testing
