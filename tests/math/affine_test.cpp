// Bone-matrix and quaternion arithmetic, including the slerp branches.
#include "math/affine.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv {
namespace {

void ExpectQuat(const Quat& q, float x, float y, float z, float w, float tol = 1e-6f) {
  EXPECT_NEAR(q.x, x, tol);
  EXPECT_NEAR(q.y, y, tol);
  EXPECT_NEAR(q.z, z, tol);
  EXPECT_NEAR(q.w, w, tol);
}

Affine3x4 FromEuler(Vec3 angles, Vec3 t) {
  Quat q;
  EulerToQuat(angles, q);
  Affine3x4 m;
  QuatToAffine(q, m);
  m.m[0][3] = t.x;
  m.m[1][3] = t.y;
  m.m[2][3] = t.z;
  return m;
}

TEST(AffineTest, NearlyEqual3Tolerance) {
  EXPECT_TRUE(NearlyEqual3({1, 2, 3}, {1.0009f, 1.9991f, 3}));
  EXPECT_FALSE(NearlyEqual3({1, 2, 3}, {1, 2, 3.0015f}));
}

TEST(AffineTest, EulerAboutSingleAxes) {
  const float h = std::sqrt(0.5f);
  Quat q;
  EulerToQuat({1.5707963f, 0, 0}, q);
  ExpectQuat(q, h, 0, 0, h);
  EulerToQuat({0, 1.5707963f, 0}, q);
  ExpectQuat(q, 0, h, 0, h);
  EulerToQuat({0, 0, 1.5707963f}, q);
  ExpectQuat(q, 0, 0, h, h);
}

TEST(AffineTest, QuatToAffineIsColumnConventionAndKeepsTranslation) {
  Quat q;
  EulerToQuat({0, 0, 1.5707963f}, q);  // +90 degrees about z
  Affine3x4 m;
  m.m[0][3] = 7;
  QuatToAffine(q, m);
  EXPECT_EQ(m.m[0][3], 7.0f);
  Vec3 out;
  TransformPointAffine({1, 0, 0}, m, out);
  EXPECT_NEAR(out.x, 7.0f, 1e-6f);
  EXPECT_NEAR(out.y, 1.0f, 1e-6f);
  InverseRotateAffine({0, 1, 0}, m, out);
  EXPECT_NEAR(out.x, 1.0f, 1e-6f);
  EXPECT_NEAR(out.y, 0.0f, 1e-6f);
}

TEST(AffineTest, ConcatAppliesRightOperandFirstAndAllowsAliasing) {
  const Affine3x4 a = FromEuler({0.3f, -0.2f, 1.1f}, {1, 2, 3});
  const Affine3x4 b = FromEuler({-0.7f, 0.5f, 0.1f}, {-4, 0.5f, 2});
  const Vec3 p{0.5f, -1, 2};
  Vec3 viaB, expected, actual;
  TransformPointAffine(p, b, viaB);
  TransformPointAffine(viaB, a, expected);
  Affine3x4 ab = a;
  ConcatAffine(ab, b, ab);
  TransformPointAffine(p, ab, actual);
  EXPECT_TRUE(NearlyEqual3(actual, expected));
}

TEST(SlerpTest, Branches) {
  Quat p, q;
  EulerToQuat({0.2f, 0.4f, -0.1f}, p);
  EulerToQuat({1.0f, -0.3f, 0.6f}, q);
  Quat out;

  // t = 0 gives p, t = 1 gives q; halfway has unit length.
  SlerpQuat(p, q, 0.0f, out);
  ExpectQuat(out, p.x, p.y, p.z, p.w);
  SlerpQuat(p, q, 1.0f, out);
  ExpectQuat(out, q.x, q.y, q.z, q.w, 1e-5f);
  SlerpQuat(p, q, 0.5f, out);
  EXPECT_NEAR(out.x * out.x + out.y * out.y + out.z * out.z + out.w * out.w, 1.0f, 1e-5f);

  // Sign alignment negates q in place and still starts at p.
  Quat negated{-q.x, -q.y, -q.z, -q.w};
  SlerpQuat(p, negated, 0.0f, out);
  ExpectQuat(negated, q.x, q.y, q.z, q.w);
  ExpectQuat(out, p.x, p.y, p.z, p.w);

  // Equal quaternions: linear weights, p for every t.
  for (float t : {0.0f, 0.3f, 1.0f}) {
    Quat same = p;
    SlerpQuat(p, same, t, out);
    ExpectQuat(out, p.x, p.y, p.z, p.w);
  }
}

TEST(SlerpTest, NegatedQuaternionIsAlignedNotOpposite) {
  // -p is the same rotation: the sign test flips it back, so the result is p
  // for every t (the branch for opposite quaternions stays a safeguard).
  const Quat p{0.6f, 0, 0, 0.8f};
  for (float t : {0.0f, 0.5f, 1.0f}) {
    Quat q{-0.6f, 0, 0, -0.8f};
    Quat out;
    SlerpQuat(p, q, t, out);
    ExpectQuat(q, 0.6f, 0, 0, 0.8f);
    ExpectQuat(out, 0.6f, 0, 0, 0.8f);
  }
}

TEST(SlerpTest, OutputMayAliasP) {
  Quat p, q;
  EulerToQuat({0.2f, 0, 0}, p);
  EulerToQuat({0.8f, 0, 0}, q);
  Quat expected;
  SlerpQuat(p, q, 0.5f, expected);
  SlerpQuat(p, q, 0.5f, p);
  ExpectQuat(p, expected.x, expected.y, expected.z, expected.w);
  EXPECT_NEAR(p.x, std::sin(0.25f), 1e-6f);
}

}  // namespace
}  // namespace kv
