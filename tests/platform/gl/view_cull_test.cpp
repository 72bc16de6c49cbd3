// Draws wholly outside the view (gl_view_cull.h): only vertices all beyond one and the same
// plane of the view make a draw skippable; a vertex on the edge, a draw straddling two
// planes or a position that is not a number keeps it. No display needed.
#include "platform/gl/gl_view_cull.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/recording_device.h"

namespace kv {
namespace {

struct P {
  float x, y, z;
};

// A camera at the origin looking along +z: 90 degrees across, depth 1 to 100, 64 x 64.
void Camera(Device& d) {
  Matrix p;
  const float q = 100.0f / 99.0f;
  p.m[0][0] = 1;
  p.m[1][1] = 1;
  p.m[2][2] = q;
  p.m[2][3] = 1;
  p.m[3][2] = -q;
  p.m[3][3] = 0;
  d.SetTransform(D3DTS_PROJECTION, p);
  D3DVIEWPORT8 vp{0, 0, 64, 64, 0, 1};
  d.SetViewport(vp);
}

TEST(ViewCull, OnlyVerticesAllBeyondOnePlaneAreOutside) {
  RecordingDevice device;
  Camera(device);
  float clip[16];
  ClipMatrix(device.State(), clip);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<P> points;
    bool outside;
  };
  const Case cases[] = {
      {"in front", {{0, 0, 10}, {1, 1, 20}}, false},
      {"all right of the view", {{11, 0, 10}, {30, 5, 20}, {25, -25, 20}}, true},
      {"all left", {{-11, 0, 10}, {-30, 5, 20}}, true},
      {"all above", {{0, 11, 10}, {3, 40, 20}}, true},
      {"all below", {{0, -11, 10}, {3, -40, 20}}, true},
      {"behind the camera", {{0, 0, -5}, {50, 50, -1}, {0, 0, 0.5f}}, true},
      {"past the far plane", {{0, 0, 150}, {10, 10, 120}}, true},
      {"one corner inside", {{11, 0, 10}, {30, 5, 20}, {0, 0, 10}}, false},
      {"beyond two planes, not one", {{11, 0, 10}, {-11, 0, 10}}, false},
      // The view's right edge, half a pixel left of x = z (pixel centres sit at integers).
      {"on the right edge", {{9.84375f, 0, 10}, {19.6875f, 0, 20}}, false},
      {"a rounding's width past it", {{9.8443f, 0, 10}, {19.6875f, 0, 20}}, false},
      {"a hundredth past it", {{9.85375f, 0, 10}, {19.6975f, 0, 20}}, true},
      {"not a number", {{11, 0, 10}, {nan, 0, 10}}, false},
  };
  for (const Case& c : cases) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.points.data());
    EXPECT_EQ(AllBeyondOnePlane(clip, bytes, sizeof(P), std::uint32_t(c.points.size())), c.outside)
        << c.name;
  }
  EXPECT_FALSE(AllBeyondOnePlane(clip, nullptr, sizeof(P), 0)) << "no vertices";

  // Past the first few vertices the rest are judged by their bounding box.
  std::vector<P> flock;
  for (int i = 0; i < 40; ++i) flock.push_back({60.0f + float(i % 7), float(i % 5), 20.0f + i});
  const auto test = [&clip](const std::vector<P>& points) {
    return AllBeyondOnePlane(clip, reinterpret_cast<const std::uint8_t*>(points.data()),
                             sizeof(P), std::uint32_t(points.size()));
  };
  EXPECT_TRUE(test(flock)) << "a flock to the right";
  std::vector<P> straggler = flock;
  straggler[35] = {0, 0, 30};
  EXPECT_FALSE(test(straggler)) << "one of it in view";
  std::vector<P> broken = flock;
  broken[30].y = nan;
  EXPECT_FALSE(test(broken)) << "one not a number";
}

TEST(ViewCull, TheWorldAndViewMatricesMoveTheVertices) {
  RecordingDevice device;
  Camera(device);
  const P point{0, 0, 10};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&point);
  float clip[16];
  device.SetTransform(D3DTS_WORLD, [] {
    Matrix m;
    m.m[3][0] = 50;  // far to the right
    return m;
  }());
  ClipMatrix(device.State(), clip);
  EXPECT_TRUE(AllBeyondOnePlane(clip, bytes, sizeof(P), 1));
  device.SetTransform(D3DTS_VIEW, [] {
    Matrix m;
    m.m[3][0] = -50;  // the camera moved after it
    return m;
  }());
  ClipMatrix(device.State(), clip);
  EXPECT_FALSE(AllBeyondOnePlane(clip, bytes, sizeof(P), 1));
}

}  // namespace
}  // namespace kv
