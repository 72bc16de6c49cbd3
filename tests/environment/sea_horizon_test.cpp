// The rows under the far sea: at the scene's camera the first row lies just below the
// projected far edge of the sea and every row under it ends on the sea; anything that
// cannot be told gives no rows.
#include "environment/sea_horizon.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/d3dx/d3dx_math.h"
#include "platform/recording_device.h"

namespace kv {
namespace {

constexpr SeaCover kSea{-200.0f, 10000.0f};

struct SeaHorizon : ::testing::Test {
  D3DPRESENT_PARAMETERS params = RecordingDevice::DefaultParameters();
  std::unique_ptr<RecordingDevice> device;
  Vec3 eye{0, -140, 1100};

  // The scene's camera and projection at a back buffer of w x h.
  void Look(std::uint32_t w, std::uint32_t h, Vec3 at = {0, -130, 1500}, float farZ = 10000) {
    params.backBufferWidth = w;
    params.backBufferHeight = h;
    device = std::make_unique<RecordingDevice>(params);
    Matrix view, projection;
    MatrixLookAtLH(&view, {eye.x, eye.y, eye.z}, {at.x, at.y, at.z}, {0, 1, 0});
    MatrixPerspectiveFovLH(&projection, 3.14159265f / 4, float(w) / float(h), 20.0f, farZ);
    device->SetTransform(D3DTS_VIEW, view);
    device->SetTransform(D3DTS_PROJECTION, projection);
    device->SetViewport(D3DVIEWPORT8{0, 0, w, h, 0, 1});
  }
  // The screen row (pixel centres at integers) of a world point.
  float RowOf(Vec3 p) const {
    Matrix view, projection;
    device->GetTransform(D3DTS_VIEW, &view);
    device->GetTransform(D3DTS_PROJECTION, &projection);
    const Vector3f v = Vec3TransformCoord({p.x, p.y, p.z}, view);
    const Vector3f c = Vec3TransformCoord(v, projection);
    return (1 - c.y) / 2 * float(device->BackBufferDesc().height);
  }
};

TEST_F(SeaHorizon, FirstRowIsJustBelowWhereTheSeaEndsOnScreen) {
  for (const auto& [w, h] : {std::pair<std::uint32_t, std::uint32_t>{1024, 768}, {1920, 1080},
                             {800, 600}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    Look(w, h);
    const std::uint32_t row = FirstRowUnderSea(*device, eye, kSea);
    ASSERT_NE(row, Device::kNoRowsCovered);
    // The sea ends at its far edge or at the far plane, whichever comes first, on screen.
    const float farEdge = RowOf({0, kSea.level, eye.z + kSea.halfSize});
    const float farPlane = RowOf({0, kSea.level, eye.z + 10000 * 0.99f});
    const float seaTop = std::max(farEdge, farPlane);
    EXPECT_GE(float(row), seaTop + 2) << "sea top " << seaTop;
    EXPECT_LE(float(row), seaTop + 5) << "sea top " << seaTop;
  }
}

TEST_F(SeaHorizon, NoRowsWhenItCannotBeTold) {
  Look(1024, 768);
  EXPECT_EQ(FirstRowUnderSea(*device, {0, -250, 1100}, kSea), Device::kNoRowsCovered)
      << "a camera under the sea";
  EXPECT_EQ(FirstRowUnderSea(*device, eye, SeaCover{-200, 0}), Device::kNoRowsCovered)
      << "no sea";
  EXPECT_EQ(FirstRowUnderSea(*device, eye, SeaCover{-200, 100}), Device::kNoRowsCovered)
      << "a sea too small to reach the bottom corners";
  Look(1024, 768, {0, 2000, 1500});
  EXPECT_EQ(FirstRowUnderSea(*device, eye, kSea), Device::kNoRowsCovered) << "looking up";
  Look(1024, 768);
  device->SetViewport(D3DVIEWPORT8{0, 0, 512, 768, 0, 1});
  EXPECT_EQ(FirstRowUnderSea(*device, eye, kSea), Device::kNoRowsCovered)
      << "a viewport smaller than the back buffer";
  Look(1024, 768);
  Matrix ortho;
  ortho.m[2][2] = 0.001f;
  device->SetTransform(D3DTS_PROJECTION, ortho);
  EXPECT_EQ(FirstRowUnderSea(*device, eye, kSea), Device::kNoRowsCovered)
      << "not a perspective projection";
}

TEST_F(SeaHorizon, ANearFarPlaneCutsTheSeaHigherUp) {
  Look(1024, 768);
  const std::uint32_t far = FirstRowUnderSea(*device, eye, kSea);
  Look(1024, 768, {0, -130, 1500}, 2000);
  const std::uint32_t nearer = FirstRowUnderSea(*device, eye, kSea);
  ASSERT_NE(nearer, Device::kNoRowsCovered);
  EXPECT_GT(nearer, far + 5);
}

}  // namespace
}  // namespace kv
