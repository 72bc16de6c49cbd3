// The real clocks: see clocks.h.
#include "platform/system/clocks.h"

#include <time.h>

namespace kv {

bool QueryCounterFrequency(std::int64_t* countsPerSecond) {
  timespec res{};
  if (clock_getres(CLOCK_MONOTONIC, &res) != 0) return false;
  // Coarser than a microsecond is not a high-resolution counter.
  if (res.tv_sec != 0 || res.tv_nsec > 1000) return false;
  *countsPerSecond = 1000000000;
  return true;
}

std::int64_t ReadCounter() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

std::uint32_t ReadMilliseconds() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  const std::uint64_t ms = static_cast<std::uint64_t>(t.tv_sec) * 1000u +
                           static_cast<std::uint64_t>(t.tv_nsec) / 1000000u;
  return static_cast<std::uint32_t>(ms);
}

}  // namespace kv
