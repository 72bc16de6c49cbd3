// A frame-timer stand-in for tests: a clock that moves only when told.
//
// It answers the framework's timer commands (1 resume, 2 freeze, 4 absolute time,
// 5 scene time, 6 delta since the last delta) as the real frame timer does: a frozen
// clock reads the time it froze at, and resuming leaves the frozen span out of scene
// time. Time moves by hand (`now += s`) or by `step` seconds at every frame start.
// Every command is logged. Depends on nothing.
#pragma once

#include <vector>

namespace kv::testing {

struct SteppingClock {
  explicit SteppingClock(double start = 0.0, double step_ = 0.0) : now(start), step(step_) {}

  double now;
  double step;  // seconds added at every frame start
  std::vector<int> commands;

  double Command(int command);
  void FrameStarted() { now += step; }

 private:
  double stop_ = 0.0, base_ = 0.0, lastDelta_ = 0.0;
};

}  // namespace kv::testing
