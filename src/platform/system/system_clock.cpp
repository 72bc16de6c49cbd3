// The real clocks for the frame timer: see system_clock.h.
#include "platform/system/system_clock.h"

#include "platform/system/clocks.h"

namespace kv {

bool SystemClock::QueryFrequency(std::int64_t* countsPerSecond) {
  return QueryCounterFrequency(countsPerSecond);
}

std::int64_t SystemClock::QueryCounter() {
  return ReadCounter();
}

double SystemClock::MillisecondSeconds() {
  return ReadMilliseconds() * 0.001;
}

}  // namespace kv
