// Gulls: the flying area's edge holds them, height and dt = 0 keep still, the
// turn rate stays within its bounds.
#include "creatures/gull.h"

#include <gtest/gtest.h>

#include <cmath>

#include "creatures/support/creature_world.h"

namespace kv {
namespace {

struct GullFixture : ::testing::Test {
  test::CreatureWorld w;
  Gull gull{w.ctx};

  GullFixture() {
    gull.Show();
    gull.transform.position = {1990, 640, 2500};
    gull.Create("gull1.mdl");
    w.timers.tickTimer.Clear();  // no wandering unless a test asks for it
  }

  // Heading `angle` radians from +X toward +Z.
  void Head(float angle) {
    gull.transform = Transform{};
    gull.transform.position = {1990, 640, 2500};
    gull.transform.Rotate({0, 1, 0}, angle - 1.5707963f);
    gull.turnRate = 0;
  }
};

TEST_F(GullFixture, CreationScalesTheModelAndPicksAHeading) {
  ASSERT_EQ(gull.models.size(), 1u);
  EXPECT_EQ(gull.models[0]->Scale(), Vec3(0.3f, 0.3f, 0.3f));
  EXPECT_EQ(gull.models[0]->ClipName(), "idle");
  // The heading draw is the only one.
  Rng replay{7};
  const float angle = replay.RandomInt(0, 628) * 0.01f;
  Transform expected;
  expected.Rotate({0, 1, 0}, angle);
  EXPECT_NEAR(Distance(gull.transform.axisZ, expected.axisZ), 0.0f, 1e-5f);
}

TEST_F(GullFixture, HeldOnTheEdgeItSlidesAlongZUntilItTurnsBack) {
  Head(0.3f);  // outward, a little toward +Z
  ASSERT_GT(gull.transform.axisZ.x, 0.9f);
  for (int i = 0; i < 40; ++i) gull.Update(0.05f);
  EXPECT_EQ(gull.transform.position.x, 2000.0f);
  EXPECT_NEAR(gull.transform.position.z, 2500 + 200 * std::sin(0.3f), 0.5f);
  EXPECT_EQ(gull.transform.position.y, 640.0f);

  Head(3.0f);  // back inside
  gull.transform.position = {2000, 640, 2500};
  gull.Update(0.05f);
  EXPECT_LT(gull.transform.position.x, 2000.0f);
}

TEST_F(GullFixture, ZClampsBeforeXAndAtBothEnds) {
  struct Case {
    Vec3 start;
    float angle;
    Vec3 held;  // NaN: free
  };
  for (const Case& c : {Case{{0, 300, 4995}, 1.5707963f, {NAN, 300, 5000}},
                        Case{{0, 300, 5}, -1.5707963f, {NAN, 300, 0}},
                        Case{{-1995, 300, 100}, 3.1415926f, {-2000, 300, NAN}}}) {
    Head(c.angle);
    gull.transform.position = c.start;
    for (int i = 0; i < 5; ++i) gull.Update(0.05f);
    const Vec3 p = gull.transform.position;
    if (!std::isnan(c.held.x)) {
      EXPECT_EQ(p.x, c.held.x);
    }
    if (!std::isnan(c.held.z)) {
      EXPECT_EQ(p.z, c.held.z);
    }
    EXPECT_EQ(p.y, c.held.y);
  }
}

TEST_F(GullFixture, ZeroStepLeavesPositionAndHeading) {
  w.timers.tickTimer.Start(0.04f, 10000);  // fired: the turn rate changes, nothing turns
  const Transform before = gull.transform;
  gull.Update(0.0f);
  EXPECT_EQ(gull.transform.position, before.position);
  EXPECT_NEAR(Distance(gull.transform.axisZ, before.axisZ), 0.0f, 1e-6f);
}

TEST_F(GullFixture, TurnRateStaysWithinItsBoundsWhileHeightNeverChanges) {
  float low = 0, high = 0;
  for (int i = 0; i < 20000; ++i) {
    w.timers.tickTimer.Start(0.04f, 10000);  // a tick on every step
    gull.Update(0.04f);
    low = std::min(low, gull.turnRate);
    high = std::max(high, gull.turnRate);
    ASSERT_EQ(gull.transform.position.y, 640.0f);
    ASSERT_LE(std::fabs(gull.transform.position.x), 2000.0f);
  }
  EXPECT_GE(low, -0.3f);
  EXPECT_LE(high, 0.3f);
  EXPECT_LT(low, -0.1f);  // the walk does move
  EXPECT_GT(high, 0.1f);
}

}  // namespace
}  // namespace kv
