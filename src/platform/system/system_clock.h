// The real clocks as the frame timer reads them.
//
// Implements the frame timer's clock interface over clocks.h: the monotonic
// nanosecond counter, and the monotonic millisecond time for the back end
// without a counter.
#pragma once

#include "app/frame_timer.h"

namespace kv {

class SystemClock : public TimerClock {
 public:
  bool QueryFrequency(std::int64_t* countsPerSecond) override;
  std::int64_t QueryCounter() override;
  double MillisecondSeconds() override;
};

}  // namespace kv
