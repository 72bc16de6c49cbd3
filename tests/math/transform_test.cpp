// Transform: fresh state, rotation sense, TurnToward nudges and motion.
#include "math/transform.h"

#include <gtest/gtest.h>

#include <cmath>

#include "math/camera.h"

namespace kv {
namespace {

void ExpectNear(Vec3 actual, Vec3 expected, float tol) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

// Nothing re-orthogonalises the axes, so float rounding lets them drift
// slightly apart over many turns; lengths are renormalised every time.
void ExpectOrthonormal(const Transform& t, float orthoTol = 1e-5f) {
  EXPECT_NEAR(Length(t.axisX), 1.0f, 1e-5f);
  EXPECT_NEAR(Length(t.axisY), 1.0f, 1e-5f);
  EXPECT_NEAR(Length(t.axisZ), 1.0f, 1e-5f);
  EXPECT_NEAR(Dot(t.axisX, t.axisY), 0.0f, orthoTol);
  EXPECT_NEAR(Dot(t.axisY, t.axisZ), 0.0f, orthoTol);
  EXPECT_NEAR(Dot(t.axisZ, t.axisX), 0.0f, orthoTol);
}

TEST(TransformTest, FreshAndResetState) {
  Camera t;
  t.enabled = true;
  t.alive = false;
  t.position = {1, 2, 3};
  t.motionSpeed = 7;
  t.Rotate({1, 1, 0}, 1.0f);
  t.Reset();
  for (const Transform& f : {Transform{}, t}) {
    EXPECT_EQ(f.axisZ, Vec3(0, 0, 1));
    EXPECT_EQ(f.axisY, Vec3(0, 1, 0));
    EXPECT_EQ(f.axisX, Vec3(1, 0, 0));
    EXPECT_EQ(f.position, Vec3(0, 0, 0));
    EXPECT_TRUE(f.alive);
    EXPECT_FALSE(f.enabled);
    EXPECT_EQ(f.motionSpeed, 0.0f);
    EXPECT_EQ(f.cruiseSpeed, 0.0f);
  }
}

TEST(TransformTest, RotateAboutYSense) {
  const float theta = 0.7f;
  Transform t;
  t.position = {5, 6, 7};
  t.Rotate({0, 3, 0}, theta);
  ExpectNear(t.axisX, {std::cos(theta), 0, std::sin(theta)}, 1e-6f);
  ExpectNear(t.axisZ, {-std::sin(theta), 0, std::cos(theta)}, 1e-6f);
  ExpectNear(t.axisY, {0, 1, 0}, 1e-6f);
  EXPECT_EQ(t.position, Vec3(5, 6, 7));
}

TEST(TransformTest, TurnTowardSideTarget) {
  Transform t;
  t.position = {10, 0, -4};
  t.TurnToward(t.axisZ, t.position + Vec3(1, 0, 0));
  ExpectNear(t.axisZ, {1, 0, 0}, 1e-3f);
  ExpectNear(t.axisY, {0, 1, 0}, 1e-3f);
  ExpectNear(t.axisX, {0, 0, -1}, 1e-3f);
  ExpectOrthonormal(t);
}

TEST(TransformTest, HalfTurnComesOutRolled) {
  Transform t;
  t.TurnToward(t.axisZ, {0, 0, -1});
  ExpectNear(t.axisZ, {0, 0, -1}, 1e-3f);
  // The nudged axis is about (0.894, -0.447, 0), so up is rolled.
  ExpectNear(t.axisY, {-0.80f, -0.60f, 0}, 0.01f);
  ExpectOrthonormal(t);
  // A second turn of axisY levels it again.
  t.TurnToward(t.axisY, t.position + Vec3(0, 1, 0));
  ExpectNear(t.axisY, {0, 1, 0}, 1e-3f);
  ExpectNear(t.axisZ, {0, 0, -1}, 2e-3f);
}

TEST(TransformTest, TurnTowardStraightAheadOrDegenerateInputs) {
  Transform ahead;
  ahead.TurnToward(ahead.axisZ, {0, 0, 50});
  ExpectNear(ahead.axisZ, {0, 0, 1}, 1e-6f);
  ExpectNear(ahead.axisY, {0, 1, 0}, 1e-6f);

  // Target at the position itself: a quarter turn about the nudged axis, still a valid frame.
  Transform same;
  same.position = {3, 3, 3};
  same.TurnToward(same.axisZ, same.position);
  EXPECT_NEAR(Dot(same.axisZ, Vec3(0, 0, 1)), 0.0f, 1e-3f);
  ExpectOrthonormal(same);

  // A u longer than unit makes acos NaN: the frame is left alone.
  Transform longU;
  longU.TurnToward({0, 0, 2}, {0, 0, 10});
  EXPECT_EQ(longU.axisZ, Vec3(0, 0, 1));
}

TEST(TransformTest, ManyIncrementalTurnsKeepUnitAxes) {
  Transform t;
  for (int i = 0; i < 100000; ++i) t.Rotate({0.3f, 1.0f, -0.2f}, 0.013f);
  ExpectOrthonormal(t, 2e-4f);
}

TEST(TransformTest, MotionAndDamping) {
  struct Case {
    float speed, damping, dt;
    Vec3 moved;
    float speedAfter;
  } cases[] = {
      {10, 0, 0.5f, {0, -5, 0}, 10},
      {4.9f, 0, 0.5f, {0, 0, 0}, 0},   // set below 5: never moves
      {6, 0.5f, 1.0f, {0, -6, 0}, 3},  // decays below 5 but moves this frame
  };
  for (const Case& c : cases) {
    Transform t;
    t.position = {1, 1, 1};
    t.SetMotion({0, -2, 0}, c.speed, c.damping);
    EXPECT_EQ(t.motionDirection, Vec3(0, -1, 0));
    t.Move(c.dt);
    ExpectNear(t.position - Vec3(1, 1, 1), c.moved, 1e-5f);
    EXPECT_FLOAT_EQ(t.motionSpeed, c.speedAfter);
  }
  Transform t;
  t.SetMotion({1, 0, 0}, 6, 0.5f);
  t.Move(1.0f);  // speed now 3
  const Vec3 before = t.position;
  t.Move(1.0f);
  EXPECT_EQ(t.position, before);
  EXPECT_EQ(t.motionSpeed, 0.0f);
}

}  // namespace
}  // namespace kv
