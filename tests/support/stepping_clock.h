// A frame-timer stand-in for tests: a clock that moves only when told.
//
// It answers the framework's timer commands (resume, freeze, absolute time, scene
// time, delta since the last delta) as the real frame timer does: a frozen
// clock reads the time it froze at, and resuming leaves the frozen span out of scene
// time. Time moves by hand (`now += s`) or by `step` seconds at every frame start.
// Every command is logged. Depends on app/frame_timer.h for the commands.
#pragma once

#include <vector>

#include "app/frame_timer.h"

namespace kv::testing {

struct SteppingClock {
  explicit SteppingClock(double start = 0.0, double step_ = 0.0) : now(start), step(step_) {}

  double now;
  double step;  // seconds added at every frame start
  std::vector<TimerCommand> commands;

  double Command(TimerCommand command);
  void FrameStarted() { now += step; }

 private:
  double stop_ = 0.0, base_ = 0.0, lastDelta_ = 0.0;
};

}  // namespace kv::testing
