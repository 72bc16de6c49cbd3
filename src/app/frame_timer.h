// The framework's single clock: scene time that can be frozen and resumed,
// the per-frame elapsed time, and absolute time for the frame statistics.
//
// The arithmetic only; the clock readings come from a TimerClock the caller
// owns (the real ones live in platform/system, tests use fakes). On first use
// the timer asks the clock for a high-resolution counter; if there is one it
// counts in counter ticks for the rest of the run, otherwise in the
// millisecond clock's seconds. Depends on nothing.
#pragma once

#include <cstdint>

namespace kv {

// Where the timer's readings come from.
class TimerClock {
 public:
  virtual ~TimerClock() = default;
  // True, with the counts per second, when a high-resolution counter exists.
  virtual bool QueryFrequency(std::int64_t* countsPerSecond) = 0;
  // The counter's current count.
  virtual std::int64_t QueryCounter() = 0;
  // The millisecond clock's time times 0.001, in seconds.
  virtual double MillisecondSeconds() = 0;
};

enum TimerCommand : int {
  kTimerResume = 1,     // returns 0
  kTimerFreeze = 2,     // returns 0
  kTimerAbsolute = 4,   // seconds since the clock's origin
  kTimerSceneTime = 5,  // seconds since the base (frozen time excluded)
  kTimerDelta = 6,      // seconds since the previous delta command
};

class FrameTimer {
 public:
  // The clock is borrowed and must outlive the timer.
  explicit FrameTimer(TimerClock& clock) : clock_(clock) {}

  // Runs one command; a value outside TimerCommand's returns -1.
  double Command(TimerCommand command);

  bool Frozen() const { return frozen_; }
  // Which back end the first command chose (false before the first command).
  bool UsesCounter() const { return started_ && counter_; }

 private:
  // A reading in the back end's own unit: counter ticks, or seconds.
  struct Reading {
    std::int64_t count = 0;
    double seconds = 0.0;
  };

  Reading Read();
  double Seconds(const Reading& later, const Reading& earlier) const;

  TimerClock& clock_;
  bool started_ = false;
  bool counter_ = false;
  std::int64_t frequency_ = 0;

  // A separate flag rather than "stop value is not zero", so a clock that
  // happens to read exactly 0 when frozen still freezes.
  bool frozen_ = false;
  Reading stop_;       // the reading at the freeze; counts as 0 while running
  Reading base_;       // scene time origin; 0 until the first resume
  Reading lastDelta_;  // reading of the previous delta command
};

}  // namespace kv
