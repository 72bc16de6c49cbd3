// Matrix helpers against values worked out by hand.
#include "platform/d3dx/d3dx_math.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kv {
namespace {

void ExpectMatrix(const Matrix& m, const float (&want)[4][4], float tol = 1e-5f) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(m.m[i][j], want[i][j], tol) << "at " << i << "," << j;
}

TEST(D3dxMath, PerspectiveFovLhMatchesHandValues) {
  Matrix p;
  // fov 90 degrees: cot(45) = 1; aspect 2 => x scale 0.5; zn 1, zf 101 => q = 1.01.
  MatrixPerspectiveFovLH(&p, 3.14159265f / 2, 2.0f, 1.0f, 101.0f);
  const float want[4][4] = {{0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.01f, 1}, {0, 0, -1.01f, 0}};
  ExpectMatrix(p, want);
  // A point on the near plane maps to depth 0, on the far plane to depth 1.
  Vector3f nearPt = Vec3TransformCoord({0, 0, 1}, p), farPt = Vec3TransformCoord({0, 0, 101}, p);
  EXPECT_NEAR(nearPt.z, 0.0f, 1e-6f);
  EXPECT_NEAR(farPt.z, 1.0f, 1e-6f);
}

TEST(D3dxMath, LookAtLhPutsTargetOnPositiveZ) {
  Matrix v;
  // Eye at (0,0,-5) looking at the origin: plain translation by +5 in z.
  MatrixLookAtLH(&v, {0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  const float want[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 5, 1}};
  ExpectMatrix(v, want);
  // Eye at (3,0,0) looking towards -x: forward (-1,0,0), right = up x forward = (0,0,1).
  MatrixLookAtLH(&v, {3, 0, 0}, {0, 0, 0}, {0, 1, 0});
  Vector3f o = Vec3TransformCoord({0, 0, 0}, v);
  EXPECT_NEAR(o.x, 0, 1e-6f);
  EXPECT_NEAR(o.z, 3, 1e-6f);
  Vector3f side = Vec3TransformCoord({3, 0, 1}, v);
  EXPECT_NEAR(side.x, 1, 1e-6f);
  EXPECT_NEAR(side.z, 0, 1e-6f);
}

TEST(D3dxMath, ScalingTranslationMultiplyApplyLeftFirst) {
  Matrix s, t, st, ts;
  MatrixScaling(&s, 2, 3, 4);
  MatrixTranslation(&t, 1, 2, 3);
  MatrixMultiply(&st, s, t);  // scale, then move
  MatrixMultiply(&ts, t, s);  // move, then scale
  Vector3f a = Vec3TransformCoord({1, 1, 1}, st);
  Vector3f b = Vec3TransformCoord({1, 1, 1}, ts);
  EXPECT_FLOAT_EQ(a.x, 3);
  EXPECT_FLOAT_EQ(a.y, 5);
  EXPECT_FLOAT_EQ(a.z, 7);
  EXPECT_FLOAT_EQ(b.x, 4);
  EXPECT_FLOAT_EQ(b.y, 9);
  EXPECT_FLOAT_EQ(b.z, 16);
  // Aliasing the output with an input is allowed.
  MatrixMultiply(&s, s, t);
  ExpectMatrix(s, st.m);
}

TEST(D3dxMath, InverseAndDeterminant) {
  Matrix s, t, m, inv, id;
  MatrixScaling(&s, 2, 4, 0.5f);
  MatrixTranslation(&t, 1, -2, 3);
  MatrixMultiply(&m, s, t);
  float det = 0;
  ASSERT_NE(MatrixInverse(&inv, &det, m), nullptr);
  EXPECT_NEAR(det, 4.0f, 1e-5f);
  const float wantInv[4][4] = {
      {0.5f, 0, 0, 0}, {0, 0.25f, 0, 0}, {0, 0, 2, 0}, {-0.5f, 0.5f, -6, 1}};
  ExpectMatrix(inv, wantInv);
  MatrixMultiply(&id, m, inv);
  ExpectMatrix(id, Matrix{}.m);

  Matrix singular;
  MatrixScaling(&singular, 1, 0, 1);
  Matrix untouched;
  MatrixTranslation(&untouched, 7, 7, 7);
  EXPECT_EQ(MatrixInverse(&untouched, &det, singular), nullptr);
  EXPECT_EQ(det, 0.0f);
  EXPECT_EQ(untouched.m[3][0], 7.0f);
}

TEST(D3dxMath, NormalizeKeepsZeroVectorZero) {
  Vector3f v;
  Vec3Normalize(&v, {3, 0, 4});
  EXPECT_FLOAT_EQ(v.x, 0.6f);
  EXPECT_FLOAT_EQ(v.z, 0.8f);
  Vec3Normalize(&v, {0, 0, 0});
  EXPECT_EQ(v.x, 0);
  EXPECT_EQ(v.y, 0);
  EXPECT_EQ(v.z, 0);
  Matrix id;
  MatrixIdentity(&id);
  ExpectMatrix(id, Matrix{}.m);
}

}  // namespace
}  // namespace kv
