// The real clocks behind the frame timer.
//
// The counter back end: a monotonic high-resolution count (nanoseconds of
// CLOCK_MONOTONIC) with its frequency; the millisecond back end: a monotonic
// millisecond time. Both count from the system's monotonic origin (boot), so
// absolute times are large from the first frame on. Only the application shell
// reads them; everything else is handed times.
#pragma once

#include <cstdint>

namespace kv {

// False when the system has no high-resolution monotonic counter.
bool QueryCounterFrequency(std::int64_t* countsPerSecond);
std::int64_t ReadCounter();
// Milliseconds of the monotonic clock, wrapping like a 32-bit millisecond timer.
std::uint32_t ReadMilliseconds();

}  // namespace kv
