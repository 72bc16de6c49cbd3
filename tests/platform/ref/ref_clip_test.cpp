// Clipping of the reference device: near and far planes, the guard band, and
// vertices no renderer can place (zero, negative or non-finite w).
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ref/support/ref_scene.h"

namespace kv {
namespace {

using namespace reftest;

Matrix Perspective(float zn, float zf) {  // 90 degrees, square
  Matrix m;
  m.m[2][2] = zf / (zf - zn);
  m.m[2][3] = 1;
  m.m[3][2] = -zn * zf / (zf - zn);
  m.m[3][3] = 0;
  return m;
}

TEST(RefClip, NearAndFarPlanesCutGeometry) {
  auto d = MakeDevice();
  d->SetTransform(D3DTS_PROJECTION, Perspective(1, 10));
  d->SetVertexShader(kFvf142);
  // A floor below the eye from behind the camera (z = -5) to beyond the far plane (z = 50).
  const V142 floor[4] = {{-3, -1, -5, 0xFFFFFFFFu, 0, 0},
                         {3, -1, -5, 0xFFFFFFFFu, 0, 0},
                         {-3, -1, 50, 0xFFFFFFFFu, 0, 0},
                         {3, -1, 50, 0xFFFFFFFFu, 0, 0}};
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, floor, sizeof(V142));
  auto px = Frame(*d);
  EXPECT_NE(Rgb(px[15 * 16 + 8]), 0u);  // near part, at the bottom of the screen
  // The far plane cuts the floor at z = 10, where it is 1/10 below the horizon: 0.8 px.
  EXPECT_EQ(Rgb(px[7 * 16 + 8]), 0u);
  EXPECT_EQ(Rgb(px[0 * 16 + 8]), 0u);
  // A wall entirely beyond the far plane is not drawn; one entirely in front of the near
  // plane neither.
  auto e = MakeDevice();
  e->SetTransform(D3DTS_PROJECTION, Perspective(1, 10));
  e->SetVertexShader(kFvf142);
  for (float z : {12.0f, 0.5f}) {
    const V142 wall[4] = {{-9, 9, z, 0xFFFFFFFFu, 0, 0},
                          {9, 9, z, 0xFFFFFFFFu, 0, 0},
                          {-9, -9, z, 0xFFFFFFFFu, 0, 0},
                          {9, -9, z, 0xFFFFFFFFu, 0, 0}};
    e->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, wall, sizeof(V142));
  }
  for (std::uint32_t p : Frame(*e)) ASSERT_EQ(Rgb(p), 0u);
}

TEST(RefClip, HugeTrianglesAreCutToTheGuardBand) {
  auto d = MakeDevice();
  d->SetVertexShader(kFvf144);
  const V144 tri[3] = {{-1e7f, -1e7f, 0.5f, 1, 0xFF00FF00u, 0, 0},
                       {1e7f, -1e7f, 0.5f, 1, 0xFF00FF00u, 0, 0},
                       {0, 1e7f, 0.5f, 1, 0xFF00FF00u, 0, 0}};
  d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V144));
  for (std::uint32_t p : Frame(*d)) ASSERT_EQ(Rgb(p), 0x00FF00u);
}

TEST(RefClip, UnplaceableVerticesDrawNothingAndNeverCrash) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
  const float bad[][2] = {{0, 1}, {-1, 1}, {nan, 1}, {1, nan}, {inf, 1}, {1, inf}};  // rhw, x
  for (const auto& b : bad) {
    auto d = MakeDevice();
    d->SetVertexShader(kFvf144);
    const V144 tri[3] = {{b[1], 0, 0.5f, b[0], 0xFFFFFFFFu, 0, 0},
                         {16, 0, 0.5f, b[0], 0xFFFFFFFFu, 0, 0},
                         {0, 16, 0.5f, b[0], 0xFFFFFFFFu, 0, 0}};
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V144));
    for (std::uint32_t p : Frame(*d)) ASSERT_EQ(Rgb(p), 0u) << "rhw " << b[0] << " x " << b[1];
  }
}

}  // namespace
}  // namespace kv
