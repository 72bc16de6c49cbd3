// RepeatTimer firing rules, the runtime library's generator, and the sine table.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "math/random.h"
#include "math/repeat_timer.h"
#include "math/trig_table.h"

namespace kv {
namespace {

// Pins down three small helpers by exact results: a countdown timer that reports firings, a seeded
// random generator, and a sine and cosine lookup table. The timer is driven by Start and Tick and
// then asked through Fired, whose answer holds until a tick moves time on. The generator and table
// are compared with known sequences and entries, so a change in rounding, seeding or wrapping
// shows up at once.
TEST(RepeatTimerTest, FiresRightAfterStartAndZeroTickKeepsIt) {
  RepeatTimer t;
  t.Start(2.5f, 0);
  EXPECT_TRUE(t.Fired());
  t.Tick(0.0f);
  EXPECT_TRUE(t.Fired());
  t.Tick(0.1f);
  EXPECT_FALSE(t.Fired());
}

TEST(RepeatTimerTest, EndlessTimerDropsOvershoot) {
  RepeatTimer t;
  t.Start(5, 10000);
  // The tick passes the end by 1 s, but the timer reloads to the full 5, not to 4.
  t.Tick(6);
  EXPECT_EQ(t.remaining, 5.0f);
  EXPECT_TRUE(t.Fired());
  EXPECT_EQ(t.repeats, 10000);  // endless timers never count down
}

TEST(RepeatTimerTest, CountsFiringsOverManyTicks) {
  struct Case {
    float period, repeats;
    int firings;
    float finalRemaining;
  } cases[] = {
      {10, 0, 0, 0.0f},  // a one-shot runs one period and stops
      {2, 3, 3, 0.0f},
      {1, 3.9f, 3, 0.0f},  // repeats truncate toward zero
  };
  for (const Case& c : cases) {
    RepeatTimer t;
    t.Start(c.period, c.repeats);
    int firings = 0;
    for (int i = 0; i < 200; ++i) {  // 20 s in 0.1 s steps
      t.Tick(0.1f);
      // Fired is asked only after a tick, so the firing that Start itself causes is not counted.
      if (t.Fired()) ++firings;
    }
    EXPECT_EQ(firings, c.firings) << c.period << "/" << c.repeats;
    EXPECT_EQ(t.remaining, c.finalRemaining);
  }
}

TEST(RepeatTimerTest, ClearedTimerNeverFires) {
  RepeatTimer t;
  t.Start(1, 10000);
  t.Clear();
  // Unlike a freshly started timer, a cleared one reports no firing even before a tick, and
  // ticking it does not take remaining below 0.
  EXPECT_FALSE(t.Fired());
  t.Tick(0.5f);
  EXPECT_FALSE(t.Fired());
  EXPECT_EQ(t.remaining, 0.0f);
}

TEST(RngTest, MatchesTheRuntimeLibrarySequence) {
  // First values of the runtime library's rand() after seeding with 1 and 0.
  Rng one;
  const int expected_one[] = {41, 18467, 6334, 26500, 19169};
  for (int v : expected_one) EXPECT_EQ(one.Rand(), v);
  Rng zero(0);
  EXPECT_EQ(zero.Rand(), 38);
  EXPECT_EQ(zero.Rand(), 7719);
  zero.Seed(1);
  EXPECT_EQ(zero.Rand(), 41);  // reseeding replays
}

TEST(RngTest, RandomIntStaysInHalfOpenRange) {
  struct Case {
    int lo, hi;
  } cases[] = {{0, 2}, {100, 300}, {-100, 100}, {5, 6}};
  for (const Case& c : cases) {
    Rng rng(12345);
    std::set<int> seen;
    // With at most 200 possible values, 5000 draws reach each of them, and the fixed seed makes
    // every run the same.
    for (int i = 0; i < 5000; ++i) {
      const int v = rng.RandomInt(c.lo, c.hi);
      ASSERT_GE(v, c.lo);
      ASSERT_LT(v, c.hi);
      seen.insert(v);
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.hi - c.lo)) << c.lo << ".." << c.hi;
  }
  Rng rng;
  EXPECT_EQ(rng.RandomInt(100, 300), 100 + 41 % 200);  // lo + rand() mod span
  EXPECT_EQ(rng.RandomInt(7, 7), 7);                   // empty range: no division by zero
  EXPECT_EQ(rng.RandomInt(9, 3), 9);
}

TEST(TrigTableTest, EntriesAndLookups) {
  TrigTable table;
  // Entries 0 to 1000 hold one turn of sine and 1001 to 2001 one turn of cosine, so 250 is a
  // quarter turn. Indices outside the table give 0.
  EXPECT_NEAR(table.Entry(250), 1.0f, 1e-6f);
  EXPECT_EQ(table.Entry(1000), 0.0f);
  EXPECT_EQ(table.Entry(1001), 1.0f);
  EXPECT_EQ(table.Entry(2001), 1.0f);
  EXPECT_NEAR(table.Entry(1001 + 500), -1.0f, 1e-6f);
  EXPECT_EQ(table.Entry(2002), 0.0f);
  EXPECT_EQ(table.Entry(-1), 0.0f);

  // The angle becomes a fraction of a turn times 1000, cut down to a whole entry: 1 / 6.2832 gives
  // 159.15, so 159. For -1 the fraction wraps to 0.84085, so 840.
  struct Case {
    float x;
    int entry;
  } cases[] = {{1.0f, 159}, {-1.0f, 840}, {0.0f, 0}, {7.0f, 114}, {-20.0f, 816}};
  for (const Case& c : cases) EXPECT_EQ(table.TableSin(c.x), table.Entry(c.entry)) << c.x;
  EXPECT_NEAR(table.TableSin(1.0f), 0.8409f, 1e-4f);
  EXPECT_NEAR(table.TableSin(-1.0f), -0.8443f, 1e-4f);
  EXPECT_EQ(table.TableSin(std::nanf("")), 0.0f);
  EXPECT_EQ(table.TableSin(INFINITY), 0.0f);
}

}  // namespace
}  // namespace kv
