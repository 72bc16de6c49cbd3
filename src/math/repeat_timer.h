// Countdown timer advanced by the frame time, restarting a number of times.
//
// A timer "fires" in the frame in which it restarts; callers test Fired()
// after Tick. 9999 or more repeats means endless. The overshoot of a period is
// dropped, so a restarted timer always begins a full period. Depends on nothing.
#pragma once

#include <cstdint>

namespace kv {

constexpr std::int32_t kEndlessRepeats = 9999;  // this many or more never counts down

struct RepeatTimer {
  float remaining = 0.0f;
  float period = 0.0f;
  std::int32_t repeats = 0;

  // A cleared timer never fires.
  void Clear() {
    remaining = 0.0f;
    period = 0.0f;
    repeats = 0;
  }

  // Callers pass 10000 for endless timers and 0 for one-shot timers; the
  // repeats are truncated toward zero. Fired() holds right after Start.
  void Start(float period_, float repeats_) {
    remaining = period_;
    period = period_;
    if (repeats_ >= 2147483647.0f) {
      repeats = 2147483647;
    } else if (repeats_ > -2147483648.0f) {
      repeats = static_cast<std::int32_t>(repeats_);
    } else {
      repeats = 0;  // very negative or NaN: a one-shot
    }
  }

  void Tick(float dt) {
    remaining -= dt;
    if (remaining > 0.0f) return;
    remaining = 0.0f;
    if (repeats > 0 && repeats < kEndlessRepeats) {
      remaining = period;
      repeats -= 1;
    }
    if (repeats >= kEndlessRepeats) remaining = period;
  }

  // The exact comparison is the contract; the zero-period test keeps a
  // cleared timer (0 == 0) from reading as fired.
  bool Fired() const { return remaining == period && period != 0.0f; }
};

}  // namespace kv
