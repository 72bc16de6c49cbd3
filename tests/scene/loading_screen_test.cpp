// The loading screen: one whole frame per call, its quads scaled to the back buffer.
#include "scene/loading_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/texture_cache.h"
#include "platform/recording_device.h"
#include "scene/draw_recipes.h"
#include "support/table_calls.h"

namespace kv {
namespace {

// Calls LoadingScreen on a recording device and examines what was drawn. One call records two
// strip quads, the picture as draw 0 and the progress line as draw 1, and Vertices views the
// recorded bytes as ScreenVertex without copying, so its pointer holds only while that draw stays
// recorded. Layout units are multiplied by the screen scale, 0.8 for a buffer 800 wide.
const ScreenVertex* Vertices(const RecordingDevice& device, std::size_t draw) {
  return reinterpret_cast<const ScreenVertex*>(device.draws.at(draw).vertices.data());
}

struct LoadingFixture : ::testing::Test {
  RecordingDevice device;  // 800 x 600
  TextureCache pool{100};
  const ScreenScale scale = ScreenScale::FromWidth(800);
};

TEST_F(LoadingFixture, PictureCoversTheBackBufferScaledByWidth) {
  LoadingScreen(&device, pool, scale, "intro.jpg", 0.4f);
  // Fatal, so the vertex reads below have both draws to look at.
  ASSERT_EQ(device.draws.size(), 2u);
  const ScreenVertex* v = Vertices(device, 0);
  EXPECT_FLOAT_EQ(v[0].x, 0.0f);
  EXPECT_FLOAT_EQ(v[0].y, 0.0f);
  EXPECT_FLOAT_EQ(v[3].x, 800.0f);
  // The height also follows the width's scale: 748 units * 0.8 = 598.4, just short of the 600
  // pixels available.
  EXPECT_NEAR(v[3].y, 598.4f, 1e-3f);
  EXPECT_FLOAT_EQ(v[0].z, 0.9f);
  EXPECT_FLOAT_EQ(v[0].rhw, 1.0f);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  // The coordinates run from 0.001 to 0.999, a little inside the picture's edges.
  EXPECT_FLOAT_EQ(v[0].u, 0.001f);
  EXPECT_FLOAT_EQ(v[3].u, 0.999f);
  EXPECT_FLOAT_EQ(v[3].v, 0.999f);
  EXPECT_EQ(device.presents, 1);
  EXPECT_EQ(device.clears, 1);
}

TEST_F(LoadingFixture, ProgressLineGrowsFrom667By316Units) {
  for (const float p : {0.0f, 0.4f, 0.6f, 0.8f, 1.0f}) {
    // Forgets the previous call's quads so that draw 1 is this call's line. The presents counter
    // is left alone and reaches 5 by the end.
    device.draws.clear();
    LoadingScreen(&device, pool, scale, "intro.jpg", p);
    ASSERT_EQ(device.draws.size(), 2u);
    const ScreenVertex* v = Vertices(device, 1);
    EXPECT_NEAR(v[0].x, 667 * 0.8f, 1e-3f) << p;
    // At p = 0.4 the right edge is (667 + 126.4) * 0.8 = 634.72, while the left edge stays at
    // 533.6.
    EXPECT_NEAR(v[1].x, (667 + 316 * p) * 0.8f, 1e-3f) << p;
    EXPECT_NEAR(v[0].y, 718 * 0.8f, 1e-3f);
    EXPECT_NEAR(v[2].y, 732 * 0.8f, 1e-3f);
    EXPECT_FLOAT_EQ(v[1].u, p);  // the texture shows up to the fraction done
    EXPECT_FLOAT_EQ(v[0].u, 0.001f);
    EXPECT_EQ(v[0].colour, 0x96FFFFFFu);  // alpha 150
  }
  // Both pictures were loaded once; later calls find them in the pool.
  EXPECT_EQ(pool.Count(), 2);
  // The indices follow the order of loading: the picture first, then the line.
  EXPECT_EQ(pool.FindIndex("intro.jpg"), 0);
  EXPECT_EQ(pool.FindIndex("load_line.jpg"), 1);
  EXPECT_EQ(device.presents, 5);
}

TEST_F(LoadingFixture, FrameIsTwoOverlayQuadsWithTheirTables) {
  LoadingScreen(&device, pool, scale, "intro.jpg", 1.0f);
  // Both quads filter linearly; neither picture file is here, so the binds are empty.
  DrawInputs in;
  // The slots fill the FromDraw steps of the overlay table, and without them the expected calls
  // would show zeros.
  in.values[kOverlayMipFilter] = D3DTEXF_LINEAR;
  in.values[kOverlayMinFilter] = D3DTEXF_LINEAR;
  in.values[kOverlayMagFilter] = D3DTEXF_LINEAR;
  // Built from the tables the drawing code uses, so the test fixes the order of the calls and not
  // the tables' contents. The 28 is the size of a ScreenVertex, seven members of four bytes.
  const std::vector<std::string> quad = testing::Calls({
      testing::TableCalls(kOverlayQuadStates, in),
      {"DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 28)"},
      testing::TableCalls(kOverlayQuadRestore),
  });
  std::vector<std::string> expected =
      testing::Calls({{"Clear(0x3, 0x00000000, 1)", "BeginScene"}, quad, quad});
  expected.push_back("EndScene");
  expected.push_back("Present");
  EXPECT_EQ(device.log, expected);
}

TEST_F(LoadingFixture, NothingWithoutADevice) {
  LoadingScreen(nullptr, pool, scale, "intro.jpg", 0.0f);
  // An empty pool shows that no picture was loaded without a device to load it for.
  EXPECT_EQ(pool.Count(), 0);
}

}  // namespace
}  // namespace kv
