// Small scenes on the OpenGL device, read back pixel by pixel.
//
// The fixture opens a 64 x 64 offscreen OpenGL device (with a depth buffer) on
// an X display (a private Xvfb when none answers) and skips the test, with the
// reason, when there is no display or no suitable GL context. Helpers build
// the vertex formats the system uses, draw screen rectangles, make textures,
// present and read the frame, and write it as a PNG for a look.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/device.h"

namespace kv {
namespace testing {

// D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1 (0x142), 24 bytes.
struct V142 {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
// D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1 (0x144), 28 bytes.
struct V144 {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
// D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 (0x112), 32 bytes.
struct V112 {
  float x, y, z, nx, ny, nz, u, v;
};

constexpr std::uint32_t kFvf142 = 0x142, kFvf144 = 0x144, kFvf112 = 0x112;

// Channel-wise comparison of two ARGB colours (alpha ignored) within `tolerance`.
::testing::AssertionResult ColourNear(std::uint32_t actual, std::uint32_t expected,
                                      int tolerance = 3);
#define EXPECT_COLOUR(actual, expected) EXPECT_TRUE(::kv::testing::ColourNear(actual, expected))
#define EXPECT_COLOUR_TOL(actual, expected, tol) \
  EXPECT_TRUE(::kv::testing::ColourNear(actual, expected, tol))

// Left-handed perspective projection (row-vector convention).
Matrix Perspective(float fovY, float aspect, float zNear, float zFar);
Matrix Translation(float x, float y, float z);

class GlScene : public ::testing::Test {
 protected:
  static constexpr int kSize = 64;

  void SetUp() override;

  Device& Dev() { return *device_; }
  // A clear to black (depth 1) inside a begun scene.
  void Begin(std::uint32_t colour = 0xFF000000u);
  // Ends the scene, presents and reads the frame back.
  void Show();
  std::uint32_t Pixel(int x, int y) const;
  // Writes the last shown frame to <build>/test-output/gl/<name>.png.
  void Save(const std::string& name) const;

  // A screen rectangle of pre-transformed vertices (a two-triangle strip, clockwise).
  void ScreenRect(float x0, float y0, float x1, float y1, float z, std::uint32_t colour,
                  float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1);
  // A texture whose texels come from `texel(x, y, level)`.
  std::unique_ptr<Texture> MakeTexture(std::uint32_t w, std::uint32_t h, std::uint32_t levels,
                                       D3DFORMAT format,
                                       const std::function<std::uint32_t(int, int, int)>& texel);
  // Camera at the origin looking along +z, 90 degree field of view, near 1, far 100.
  void PerspectiveCamera();

  std::unique_ptr<Device> device_;
  std::vector<std::uint32_t> frame_;
  std::uint32_t frameWidth_ = 0, frameHeight_ = 0;
};

}  // namespace testing
}  // namespace kv
