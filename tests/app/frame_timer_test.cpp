// Frame timer commands on both back ends, driven by a fake clock.
#include "app/frame_timer.h"

#include <gtest/gtest.h>

namespace kv {
namespace {

// Time is set by the test; the counter runs at `frequency` ticks per second.
class FakeClock : public TimerClock {
 public:
  // At the default 1000 ticks per second one tick is a millisecond, so a time such as 200.125 is
  // the whole tick count 200125.
  explicit FakeClock(bool hasCounter, std::int64_t frequency = 1000)
      : hasCounter_(hasCounter), frequency_(frequency) {}

  // The frequency is written even when the answer is false, so a timer has to heed the return
  // value and not just the number.
  bool QueryFrequency(std::int64_t* countsPerSecond) override {
    ++frequencyQueries;
    *countsPerSecond = frequency_;
    return hasCounter_;
  }
  std::int64_t QueryCounter() override {
    ++counterReads;
    // Adding 0.5 makes the truncating cast round to the nearest tick, which holds for the
    // non-negative times used here.
    return static_cast<std::int64_t>(seconds * static_cast<double>(frequency_) + 0.5);
  }
  double MillisecondSeconds() override {
    ++millisecondReads;
    return seconds;
  }

  double seconds = 0.0;
  // Let a test tell which back end was read, and how often the choice was made.
  int frequencyQueries = 0, counterReads = 0, millisecondReads = 0;

 private:
  bool hasCounter_;
  std::int64_t frequency_;
};

class FrameTimerTest : public ::testing::TestWithParam<bool> {
 protected:
  FakeClock clock{GetParam()};
  // Must stay below clock: members are built in declaration order, and the timer is handed the
  // clock.
  FrameTimer timer{clock};
};

TEST_P(FrameTimerTest, FirstResumeSetsTheBase) {
  clock.seconds = 1000.0;  // clocks count from an origin long before the program
  EXPECT_EQ(timer.Command(kTimerSceneTime), 1000.0);  // running from the start with base 0
  EXPECT_EQ(timer.Command(kTimerResume), 0.0);
  EXPECT_EQ(timer.Command(kTimerSceneTime), 0.0);
  clock.seconds = 1002.5;
  EXPECT_DOUBLE_EQ(timer.Command(kTimerSceneTime), 2.5);
  EXPECT_DOUBLE_EQ(timer.Command(kTimerAbsolute), 1002.5);
  EXPECT_DOUBLE_EQ(timer.Command(kTimerDelta), 2.5);  // since the resume
  clock.seconds = 1002.75;
  EXPECT_DOUBLE_EQ(timer.Command(kTimerDelta), 0.25);
  EXPECT_EQ(timer.UsesCounter(), GetParam());
}

TEST_P(FrameTimerTest, FrozenTimeIsNotCounted) {
  clock.seconds = 10.0;
  timer.Command(kTimerResume);
  clock.seconds = 13.0;
  // Moves the last delta point to 13, the moment of the freeze, so the deltas taken while frozen
  // are 0.
  timer.Command(kTimerDelta);
  timer.Command(kTimerFreeze);
  EXPECT_TRUE(timer.Frozen());
  clock.seconds = 14.0;
  EXPECT_DOUBLE_EQ(timer.Command(kTimerSceneTime), 3.0);  // stands still
  EXPECT_DOUBLE_EQ(timer.Command(kTimerAbsolute), 14.0);  // always fresh
  EXPECT_DOUBLE_EQ(timer.Command(kTimerDelta), 0.0);      // nothing since the freeze
  clock.seconds = 15.0;
  EXPECT_DOUBLE_EQ(timer.Command(kTimerDelta), 0.0);
  timer.Command(kTimerResume);  // two seconds later
  EXPECT_FALSE(timer.Frozen());
  EXPECT_DOUBLE_EQ(timer.Command(kTimerSceneTime), 3.0);  // continues from where it stopped
  clock.seconds = 15.5;
  // Ran from 10 to 13 and again from 15 to 15.5, so 3 + 0.5. The next delta is 0.5 as well, since
  // it counts from the resume and leaves out the frozen time.
  EXPECT_DOUBLE_EQ(timer.Command(kTimerSceneTime), 3.5);
  EXPECT_DOUBLE_EQ(timer.Command(kTimerDelta), 0.5);
}

TEST_P(FrameTimerTest, FirstDeltaAfterFreezeCountsUpToTheFreeze) {
  clock.seconds = 1.0;
  timer.Command(kTimerResume);
  clock.seconds = 1.5;
  timer.Command(kTimerFreeze);
  clock.seconds = 9.0;
  // From the resume at 1.0 to the freeze at 1.5. The 7.5 frozen seconds up to 9.0 are left out,
  // and a second call finds nothing more.
  EXPECT_DOUBLE_EQ(timer.Command(kTimerDelta), 0.5);
  EXPECT_DOUBLE_EQ(timer.Command(kTimerDelta), 0.0);
}

TEST_P(FrameTimerTest, ResumeThenFreezeLetsOneUpdateThrough) {
  clock.seconds = 100.0;
  timer.Command(kTimerResume);
  clock.seconds = 101.0;
  timer.Command(kTimerFreeze);
  timer.Command(kTimerDelta);
  clock.seconds = 200.0;
  timer.Command(kTimerResume);  // as a device reset does while frozen
  clock.seconds = 200.125;
  timer.Command(kTimerFreeze);
  clock.seconds = 300.0;
  // One second before the first freeze plus the 0.125 between the second resume and freeze. The
  // delta hands out that 0.125 once, then 0.
  EXPECT_DOUBLE_EQ(timer.Command(kTimerSceneTime), 1.125);
  EXPECT_DOUBLE_EQ(timer.Command(kTimerDelta), 0.125);
  EXPECT_DOUBLE_EQ(timer.Command(kTimerDelta), 0.0);
}

TEST_P(FrameTimerTest, FreezeAtClockZeroStillFreezes) {
  // The clock stands at 0, so the freeze happens at time 0. A timer that took a stored 0 to mean
  // "not frozen" would report 5 below.
  timer.Command(kTimerResume);
  timer.Command(kTimerFreeze);
  clock.seconds = 5.0;
  EXPECT_EQ(timer.Command(kTimerSceneTime), 0.0);
}

TEST_P(FrameTimerTest, OtherCommandsReturnMinusOne) {
  clock.seconds = 3.0;
  timer.Command(kTimerResume);
  for (int command : {0, 3, 7, -1, 100})
    EXPECT_EQ(timer.Command(static_cast<TimerCommand>(command)), -1.0) << command;
  clock.seconds = 4.0;
  EXPECT_DOUBLE_EQ(timer.Command(kTimerSceneTime), 1.0);  // state untouched
}

// Runs each TEST_P above once per back end; both must give the same times.
INSTANTIATE_TEST_SUITE_P(BackEnds, FrameTimerTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Counter" : "Millisecond"; });

TEST(FrameTimerBackEndTest, ChosenOnceOnFirstUse) {
  FakeClock counter(true, 3'000'000'000);  // nanosecond-class counters exceed 32 bits
  FrameTimer timer(counter);
  // Building the timer must not touch the clock; the back end is settled by the first command.
  EXPECT_FALSE(timer.UsesCounter());
  EXPECT_EQ(counter.frequencyQueries, 0);
  counter.seconds = 5.0;
  timer.Command(kTimerResume);
  counter.seconds = 6.0;
  EXPECT_DOUBLE_EQ(timer.Command(kTimerSceneTime), 1.0);
  timer.Command(kTimerDelta);
  // Three commands were given, but the frequency was asked for once.
  EXPECT_EQ(counter.frequencyQueries, 1);
  EXPECT_EQ(counter.millisecondReads, 0);
  EXPECT_TRUE(timer.UsesCounter());

  FakeClock zeroFrequency(true, 0);  // claims a counter but cannot be divided by
  FrameTimer fallback(zeroFrequency);
  zeroFrequency.seconds = 2.0;
  EXPECT_DOUBLE_EQ(fallback.Command(kTimerAbsolute), 2.0);
  EXPECT_FALSE(fallback.UsesCounter());
  EXPECT_EQ(zeroFrequency.counterReads, 0);
}

}  // namespace
}  // namespace kv
