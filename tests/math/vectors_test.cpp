// Vec3, Mat4d, Colour4 and the look-at helpers: exact values and rotation sense.
#include <gtest/gtest.h>

#include <cmath>

#include "math/colour4.h"
#include "math/look_at.h"
#include "math/mat4d.h"
#include "math/vec3.h"

namespace kv {
namespace {

// Checks the vector, matrix, colour and look-at helpers against values worked out by hand. Matrix
// results are mostly tested by sending points through them, which fixes the conventions the
// helpers share: row vectors, translation in row 4, and a left-handed view. Swapping an operand
// order or transposing a matrix in one helper would break its agreement with the others.
constexpr double kPi = 3.14159265358979323846;

void ExpectNear(Vec3 actual, Vec3 expected, float tol = 1e-5f) {
  EXPECT_NEAR(actual.x, expected.x, tol);
  EXPECT_NEAR(actual.y, expected.y, tol);
  EXPECT_NEAR(actual.z, expected.z, tol);
}

TEST(Vec3Test, NormalizeFloorKeepsZeroAndCapsScaleUp) {
  // The divisor has a floor of 0.0001, so very short vectors come out shorter than unit length:
  // 0.00005 / 0.0001 = 0.5. The zero vector stays zero instead of becoming NaN.
  struct Case {
    Vec3 in, out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{0.00005f, 0, 0}, {0.5f, 0, 0}},
      {{3, 0, 4}, {0.6f, 0, 0.8f}},
  };
  for (const Case& c : cases) ExpectNear(Normalize(c.in), c.out);
}

TEST(Vec3Test, ProductsAndAngles) {
  EXPECT_EQ(Cross({1, 0, 0}, {0, 1, 0}), Vec3(0, 0, 1));
  EXPECT_EQ(Dot({1, 2, 3}, {4, -5, 6}), 12.0f);
  EXPECT_FLOAT_EQ(Distance({1, 1, 1}, {4, 5, 1}), 5.0f);
  EXPECT_FLOAT_EQ(AngleBetween({2, 0, 0}, {0, 0, 3}), static_cast<float>(kPi / 2));
  // Parallel vectors never give NaN, whichever way the dot product rounds.
  for (Vec3 v : {Vec3(0.1f, 0.2f, 0.3f), Vec3(1, 1, 1), Vec3(-7, 0.01f, 3)}) {
    // The tolerance is wide because acos is steep near 1: a dot product off by 6e-8 already gives
    // an angle of about 3.5e-4.
    EXPECT_NEAR(AngleBetween(v, v * 3.0f), 0.0f, 1e-3f);
  }
  EXPECT_FLOAT_EQ(AngleBetween({1, 0, 0}, {-5, 0, 0}), static_cast<float>(kPi));
  Vec3 v{1, 2, 3};
  v += {1, 1, 1};
  v -= {0, 0, 4};
  v *= 2;
  EXPECT_EQ(v, Vec3(4, 6, 0));
  EXPECT_EQ(-v / 2, Vec3(-2, -3, 0));
}

TEST(Mat4dTest, RotationSenseIsNegativeRightHanded) {
  // Row vector times matrix picks row 1, which about y is (c, 0, s).
  const Mat4d r = MakeRotation({0, 1, 0}, kPi / 2);
  ExpectNear(TransformPoint({1, 0, 0}, r), {0, 0, 1});
  ExpectNear(TransformPoint({0, 0, 1}, r), {-1, 0, 0});
  // The axis need not be unit length.
  ExpectNear(TransformPoint({0, 1, 0}, MakeRotation({5, 0, 0}, kPi / 2)), {0, 0, -1});
  // Elements are indexed from 1, so (4, 4) is the last one. A pure rotation leaves row 4 and
  // column 4 otherwise zero.
  EXPECT_EQ(r(4, 4), 1.0);
  EXPECT_EQ(r(4, 1), 0.0);
  EXPECT_EQ(r(1, 4), 0.0);
}

TEST(Mat4dTest, MultiplyComposesInRowVectorOrder) {
  const Mat4d a = MakeRotation({0, 1, 0}, 0.3);
  const Mat4d b = MakeRotation({1, 0, 0}, 0.7);
  const Vec3 p{0.2f, -1.5f, 2.0f};
  // Multiply(a, b) applies a first. The two rotations have different axes and do not commute, so
  // the reverse order would fail here.
  ExpectNear(TransformPoint(p, Multiply(a, b)), TransformPoint(TransformPoint(p, a), b));
  Mat4d t = Mat4d::Identity();
  t(4, 1) = 10;
  t(4, 3) = -2;
  ExpectNear(TransformPoint(p, t), {10.2f, -1.5f, 0.0f});
}

TEST(Colour4Test, AddClampedAndPacking) {
  Colour4 c{250, 10, 0, 5};
  AddClamped(c, 10, -20, 0, -10);
  EXPECT_EQ(c.r, 255.0f);
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_EQ(c.b, 0.0f);
  EXPECT_EQ(c.a, 0.0f);

  // Alpha goes in the top byte, then red, green and blue. Packing wraps where AddClamped limits:
  // 256 becomes 0 and -1 becomes 255, so sums that may leave 0 to 255 need clamping first.
  struct Case {
    Colour4 in;
    std::uint32_t argb;
  } cases[] = {
      {{128, 64, 32, 255}, 0xFF804020u},
      {{10.9f, 20.99f, 0.5f, 128.7f}, 0x800A1400u},  // truncated toward zero
      {{256, 0, 0, 0}, 0x00000000u},                 // masked to 8 bits
      {{-1, 0, 0, 0}, 0x00FF0000u},
  };
  for (const Case& k : cases) EXPECT_EQ(PackArgb(k.in), k.argb);
}

TEST(LookAtTest, ViewMatrixMapsEyeToOriginAndTargetOntoZ) {
  const Vec3 eye{10, 5, -3}, at{10, 5, 7};
  const Mat4d view = LookAtLH(eye, at, {0, 1, 0});
  ExpectNear(TransformPoint(eye, view), {0, 0, 0});
  // The target lies 10 units ahead of the eye, and the view keeps that distance as positive z.
  ExpectNear(TransformPoint(at, view), {0, 0, 10});
  ExpectNear(TransformPoint({11, 5, -3}, view), {1, 0, 0});  // left-handed: +X stays right
  // The rigid inverse undoes the view.
  ExpectNear(TransformPoint(TransformPoint({1, 2, 3}, view), InverseRigid(view)), {1, 2, 3});
}

TEST(LookAtTest, OrientationRowsAreSideUpForward) {
  Transform t;
  // Two turns about different axes move all three axes off their defaults, so a transposed matrix
  // or swapped rows cannot pass.
  t.Rotate({0, 1, 0}, 0.8f);
  t.Rotate({1, 0, 0}, -0.3f);
  const Mat4d m = OrientationMatrix(t);
  ExpectNear(TransformPoint({1, 0, 0}, m), t.axisX);
  ExpectNear(TransformPoint({0, 1, 0}, m), t.axisY);
  ExpectNear(TransformPoint({0, 0, 1}, m), t.axisZ);
}

}  // namespace
}  // namespace kv
