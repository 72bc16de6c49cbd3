// The OpenGL device's kept picture of a frame's first draw (gl_first_draw_cache.h): frames
// that repeat their clear and first draw show what drawing shows, and whatever differs,
// even a little, is drawn again; a present, a clear or another draw before the first draw
// sees the clear colour; a first draw that writes depth is always drawn.
#include <gtest/gtest.h>

#include "platform/gl/support/gl_scene.h"

namespace kv {
namespace testing {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;

class FirstDrawCache : public GlScene {
 protected:
  void SetUp() override {
    GlScene::SetUp();
    if (!device_) return;
    Dev().SetRenderState(D3DRS_LIGHTING, 0);
    Dev().SetRenderState(D3DRS_ZWRITEENABLE, 0);
  }
  // Clear to blue, the first draw (a rectangle over the top left, half through a
  // texture when one is given), then a green bar that moves with `frame`.
  void Frame(int frame, std::uint32_t firstColour = kRed, Texture* texture = nullptr) {
    Begin(kBlue);
    Dev().SetTexture(0, texture);
    ScreenRect(4, 4, 36, 36, 0.5f, firstColour);
    Dev().SetTexture(0, nullptr);
    ScreenRect(float(frame % 8) * 4, 50, float(frame % 8) * 4 + 4, 60, 0.5f, kGreen);
    Show();
  }
};

TEST_F(FirstDrawCache, RepeatedFramesShowWhatDrawingShowsAndChangesAreDrawn) {
  auto texture = MakeTexture(2, 2, 1, D3DFMT_A8R8G8B8,
                             [](int x, int, int) { return x ? 0xFF808080u : 0xFFFFFFFFu; });
  std::vector<std::vector<std::uint32_t>> drawn;
  for (int frame = 0; frame < 5; ++frame) {
    Frame(frame, kRed, texture.get());
    drawn.push_back(frame_);
  }
  // Frames 2 on start from the kept picture; only the moving bar differs between them.
  for (int frame = 1; frame < 5; ++frame)
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < kSize; ++x)
        ASSERT_EQ(drawn[frame][y * kSize + x], drawn[0][y * kSize + x])
            << "frame " << frame << " pixel " << x << "," << y;
  EXPECT_COLOUR(Pixel(2, 2), kBlue);
  EXPECT_COLOUR(Pixel(10, 10), kRed);
  EXPECT_COLOUR(Pixel(30, 30), 0xFF800000u);
  EXPECT_COLOUR(Pixel(18, 55), kGreen);  // frame 4's bar
  EXPECT_COLOUR(Pixel(2, 55), kBlue);

  // Another texel, other vertices, another state: each shows at once. Red through the
  // new cyan texel is black where the kept picture has red.
  D3DLOCKED_RECT r;
  ASSERT_EQ(texture->LockRect(0, &r), S_OK);
  static_cast<std::uint32_t*>(r.bits)[0] = 0xFF00FFFFu;
  texture->UnlockRect(0);
  Frame(5, kRed, texture.get());
  EXPECT_COLOUR(Pixel(10, 10), 0xFF000000u);
  EXPECT_COLOUR(Pixel(30, 30), 0xFF800000u);
  Frame(6, 0xFFFFFF00u, texture.get());
  EXPECT_COLOUR(Pixel(10, 10), 0xFF00FF00u);
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);  // the diffuse colour alone
  Frame(7, 0xFFFFFF00u, texture.get());
  EXPECT_COLOUR(Pixel(10, 10), 0xFFFFFF00u);
  EXPECT_COLOUR(Pixel(30, 30), 0xFFFFFF00u);
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  for (int frame = 8; frame < 11; ++frame) {
    Frame(frame, kRed, texture.get());
    EXPECT_COLOUR(Pixel(10, 10), 0xFF000000u) << "frame " << frame;
    EXPECT_COLOUR(Pixel(30, 30), 0xFF800000u) << "frame " << frame;
  }
}

TEST_F(FirstDrawCache, WhatComesBeforeTheFirstDrawSeesTheClearColour) {
  for (int frame = 0; frame < 3; ++frame) Frame(frame);
  // A present right after the clear.
  Begin(kBlue);
  Show();
  EXPECT_COLOUR(Pixel(10, 10), kBlue);
  for (int frame = 0; frame < 3; ++frame) Frame(frame);
  // Another first draw.
  Begin(kBlue);
  ScreenRect(40, 4, 60, 20, 0.5f, kGreen);
  Show();
  EXPECT_COLOUR(Pixel(10, 10), kBlue);
  EXPECT_COLOUR(Pixel(50, 10), kGreen);
  for (int frame = 0; frame < 3; ++frame) Frame(frame);
  // A clear of part of the screen, then the same first draw.
  Begin(kBlue);
  Dev().SetViewport(D3DVIEWPORT8{40, 40, 8, 8, 0, 1});
  Dev().Clear(D3DCLEAR_TARGET, kGreen, 1.0f, 0);
  Dev().SetViewport(D3DVIEWPORT8{0, 0, kSize, kSize, 0, 1});
  ScreenRect(4, 4, 36, 36, 0.5f, kRed);
  Show();
  EXPECT_COLOUR(Pixel(2, 2), kBlue);
  EXPECT_COLOUR(Pixel(10, 10), kRed);
  EXPECT_COLOUR(Pixel(44, 44), kGreen);
  // A clear to another colour.
  for (int frame = 0; frame < 3; ++frame) Frame(frame);
  Begin(0xFF404040u);
  ScreenRect(4, 4, 36, 36, 0.5f, kRed);
  Show();
  EXPECT_COLOUR(Pixel(2, 2), 0xFF404040u);
  EXPECT_COLOUR(Pixel(10, 10), kRed);
}

TEST_F(FirstDrawCache, AFirstDrawThatWritesDepthIsAlwaysDrawn) {
  Dev().SetRenderState(D3DRS_ZWRITEENABLE, 1);
  for (int frame = 0; frame < 4; ++frame) {
    Begin(kBlue);
    ScreenRect(4, 4, 36, 36, 0.2f, kRed);
    ScreenRect(20, 20, 60, 60, 0.5f, kGreen);  // behind the first where they overlap
    Show();
    EXPECT_COLOUR(Pixel(30, 30), kRed) << "frame " << frame;
    EXPECT_COLOUR(Pixel(50, 50), kGreen) << "frame " << frame;
  }
}

}  // namespace
}  // namespace testing
}  // namespace kv
