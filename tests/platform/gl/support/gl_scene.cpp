// The OpenGL scene fixture: see gl_scene.h.
#include "platform/gl/support/gl_scene.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "platform/gl/gl_device.h"
#include "platform/image/png_codec.h"
#include "support/xvfb.h"

namespace kv {
namespace testing {

::testing::AssertionResult ColourNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
  // Shifts 0, 8 and 16 pick blue, green and red in turn, so the alpha at shift 24 is never
  // compared. The first channel out of tolerance ends the check.
  for (int shift = 0; shift <= 16; shift += 8) {
    const int a = (actual >> shift) & 0xFF, e = (expected >> shift) & 0xFF;
    if (std::abs(a - e) > tolerance) {
      char text[96];
      std::snprintf(text, sizeof text, "colour 0x%06X, expected 0x%06X (tolerance %d)",
                    actual & 0xFFFFFF, expected & 0xFFFFFF, tolerance);
      return ::testing::AssertionFailure() << text;
    }
  }
  return ::testing::AssertionSuccess();
}

// Depth after the divide by w runs from 0 at zNear to 1 at zFar. With near 1 and far 100, z = 10
// gives (10 x 1.0101 - 1.0101) / 10 = 0.909.
Matrix Perspective(float fovY, float aspect, float zNear, float zFar) {
  Matrix m;
  const float ys = 1.0f / std::tan(fovY / 2), xs = ys / aspect;
  m.m[0][0] = xs;
  m.m[1][1] = ys;
  m.m[2][2] = zFar / (zFar - zNear);
  // Copies view z into w; together with the zero in m[3][3] this makes w exactly z.
  m.m[2][3] = 1;
  m.m[3][2] = -zNear * zFar / (zFar - zNear);
  m.m[3][3] = 0;
  return m;
}

// Writes only the bottom row, where row vectors take their offset, and relies on a new Matrix
// being the identity.
Matrix Translation(float x, float y, float z) {
  Matrix m;
  m.m[3][0] = x;
  m.m[3][1] = y;
  m.m[3][2] = z;
  return m;
}

// A skip here also keeps the test body from running, so Dev() is not reached with an empty
// device_.
void GlScene::SetUp() {
  std::string why;
  if (!EnsureXDisplay(&why)) GTEST_SKIP() << "no X display: " << why;
  D3DPRESENT_PARAMETERS p;
  p.backBufferWidth = kSize;
  p.backBufferHeight = kSize;
  p.backBufferFormat = D3DFMT_X8R8G8B8;
  p.backBufferCount = 1;
  p.windowed = true;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = D3DFMT_D24X8;
  if (Failed(CreateOffscreenGlDevice(p, &device_, &why)))
    GTEST_SKIP() << "no OpenGL device: " << why;
}

void GlScene::Begin(std::uint32_t colour) {
  Dev().Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, colour, 1.0f, 0);
  Dev().BeginScene();
}

void GlScene::Show() {
  Dev().EndScene();
  Dev().Present();
  // A failed ASSERT returns from Show only; the calling test carries on to its Pixel checks.
  ASSERT_TRUE(Dev().ReadFrame(&frame_, &frameWidth_, &frameHeight_));
  ASSERT_EQ(frameWidth_, std::uint32_t(kSize));
  ASSERT_EQ(frameHeight_, std::uint32_t(kSize));
}

std::uint32_t GlScene::Pixel(int x, int y) const {
  // Before the first Show both sizes are 0, so every coordinate gets this marker instead of
  // indexing an empty frame.
  if (x < 0 || y < 0 || x >= int(frameWidth_) || y >= int(frameHeight_)) return 0xDEADBEEF;
  return frame_[std::size_t(y) * frameWidth_ + x];
}

void GlScene::Save(const std::string& name) const {
  const std::filesystem::path dir = std::filesystem::path(KELVARA_BUILD_DIR) / "test-output" / "gl";
  std::filesystem::create_directories(dir);
  std::string error;
  EXPECT_TRUE(
      WritePng((dir / (name + ".png")).string(), frame_.data(), frameWidth_, frameHeight_, &error))
      << error;
}

void GlScene::ScreenRect(float x0, float y0, float x1, float y1, float z, std::uint32_t colour,
                         float u0, float v0, float u1, float v1) {
  const V144 quad[4] = {{x0, y0, z, 1, colour, u0, v0},
                        {x1, y0, z, 1, colour, u1, v0},
                        {x0, y1, z, 1, colour, u0, v1},
                        {x1, y1, z, 1, colour, u1, v1}};
  // The vertex format stays set afterwards, so a test that then draws V142 or V112 vertices must
  // select its own format first.
  Dev().SetVertexShader(kFvf144);
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V144));
}

std::unique_ptr<Texture> GlScene::MakeTexture(
    std::uint32_t w, std::uint32_t h, std::uint32_t levels, D3DFORMAT format,
    const std::function<std::uint32_t(int, int, int)>& texel) {
  std::unique_ptr<Texture> t;
  EXPECT_EQ(Dev().CreateTexture(w, h, levels, 0, format, D3DPOOL_MANAGED, &t), S_OK);
  if (!t) return t;
  for (std::uint32_t level = 0; level < t->LevelCount(); ++level) {
    D3DLOCKED_RECT r;
    EXPECT_EQ(t->LockRect(level, &r), S_OK);
    auto* bits = static_cast<std::uint32_t*>(r.bits);
    // Pitch counts bytes, hence the division by 4 to step rows in 32-bit texels.
    for (std::uint32_t y = 0; y < t->Height(level); ++y)
      for (std::uint32_t x = 0; x < t->Width(level); ++x)
        bits[y * (r.pitch / 4) + x] = texel(int(x), int(y), int(level));
    t->UnlockRect(level);
  }
  return t;
}

void GlScene::PerspectiveCamera() {
  // At z = 10 the view spans -10 to 10 both ways, so a quad from (-10, 10) to (0, 0) fills the
  // upper left 32 x 32 pixels.
  Dev().SetTransform(D3DTS_PROJECTION, Perspective(3.14159265f / 2, 1.0f, 1.0f, 100.0f));
  Dev().SetTransform(D3DTS_VIEW, Matrix::Identity());
  Dev().SetTransform(D3DTS_WORLD, Matrix::Identity());
}

}  // namespace testing
}  // namespace kv
