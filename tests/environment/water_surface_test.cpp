// The sea: the frame clock, the phase wrap, wave heights, the tile rectangles
// and their texture coordinates, and the draw of both passes.
#include "environment/water_surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/current_texture_name.h"
#include "environment/draw_recipes.h"
#include "math/trig_table.h"
#include "platform/recording_device.h"
#include "support/table_calls.h"

namespace kv {
namespace {

// Checks an animated sea built with twenty texture frames, using a device that records calls. The
// fixture wires device, camera, sine table and texture name into one context and then builds the
// water, so a test starts at frame 0 and phase 0 with a tile buffer ready. The tests take one
// stage at a time: the clock, the height function, the tile writer on plain memory, then both draw
// passes, read back from the recorded log and states. ctx must stay declared before water, because
// members are initialised in declaration order and water is constructed from it.
struct WaterFixture : ::testing::Test {
  RecordingDevice device;
  Camera camera;
  TrigTable trig;
  CurrentTextureName current;
  SceneContext ctx;
  WaterSurface water{ctx};
  // The tile tests write here, so they need no buffer lock. The largest, 200 tiles of six 24-byte
  // vertices, takes 28800 bytes.
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(WaterSurface::kTileBufferBytes);

  WaterFixture() {
    ctx.device = &device;
    ctx.camera = &camera;
    ctx.trig = &trig;
    ctx.currentTexture = &current;
    water.BuildWater("water1_", "tga", 20, 5.0f, 20.0f, 20.0f, 60.0f);
  }

  const WaterVertex* Vertices() const {
    return reinterpret_cast<const WaterVertex*>(memory.data());
  }
};

TEST_F(WaterFixture, BuildNamesTwentyFramesAndMakesTheTileBuffer) {
  ASSERT_EQ(water.frameNames.size(), 20u);
  EXPECT_EQ(water.frameNames[0], "water1_0.tga");
  EXPECT_EQ(water.frameNames[19], "water1_19.tga");
  ASSERT_TRUE(water.tiles);
  // 576000 bytes hold 24000 vertices of 24 bytes, which is room for 4000 tiles of two triangles
  // each.
  EXPECT_EQ(water.tiles->Length(), 576000u);
  EXPECT_EQ(water.tiles->Pool(), D3DPOOL_SYSTEMMEM);
  EXPECT_EQ(water.textures[0], nullptr);  // no such files here: drawn untextured
}

TEST_F(WaterFixture, FramesAdvanceOncePerCallAndWrapAfterPointEightSeconds) {
  for (int i = 0; i < 19; ++i) water.AnimateWater(0.0401f);
  EXPECT_EQ(water.frame, 19);
  water.AnimateWater(0.0401f);  // 0.802 s
  EXPECT_EQ(water.frame, 0);
  water.AnimateWater(0.3f);  // a long frame still advances one step
  EXPECT_EQ(water.frame, 1);
  // Had the 0.3 s frame left time over, this call would step again. Staying at 1 shows that the
  // excess is dropped, not carried on.
  water.AnimateWater(0.04f);  // not above 0.04: no step
  EXPECT_EQ(water.frame, 1);
}

TEST_F(WaterFixture, PhaseAtExactlyOneWaveIsKeptAndWrapsOnceAbove) {
  // One wave is 2 pi times 20, about 125.66. The limit itself does not wrap; the next 0.01 s adds
  // about 0.495 per axis, and taking one wave off leaves just that.
  const float wave = 6.28318530718f * 20.0f;
  water.phase = {wave, 0, wave};
  water.AnimateWater(0.0f);
  EXPECT_EQ(water.phase.x, wave);
  EXPECT_EQ(water.phase.z, wave);
  water.AnimateWater(0.01f);
  EXPECT_NEAR(water.phase.x, 0.7f / 1.41421356f, 1e-3f);
  EXPECT_NEAR(water.phase.z, 0.7f / 1.41421356f, 1e-3f);
}

TEST_F(WaterFixture, WavesStayWithinTenOfTheRestLevel) {
  // Both start outside the expected band, so the first sample replaces them. The last two range
  // checks then prove that the samples come close to both extremes.
  float low = 0, high = -1000;
  for (int i = 0; i < 2000; ++i) {
    Vec3 p{i * 3.7f, 0, i * 1.3f};
    water.WaveHeight(p);
    low = std::min(low, p.y);
    high = std::max(high, p.y);
  }
  EXPECT_GE(low, -210.0f);
  EXPECT_LE(high, -190.0f);
  EXPECT_LT(low, -209.0f);
  EXPECT_GT(high, -191.0f);
  Vec3 origin;
  water.WaveHeight(origin);
  EXPECT_EQ(origin.y, -200.0f);  // both sines 0 at phase 0
}

TEST_F(WaterFixture, FirstFineTileAtTheOriginCameraHasItsTexturePlace) {
  // 20 columns by 10 rows make 200 tiles. Grid coordinate 5000 lies at the camera, so x 4000
  // becomes -1000, and u is -1000 / 10000 * 60 = -6.
  water.AddWaveTiles(memory.data(), 4000, 5000, 6000, 6000, 100);
  EXPECT_EQ(water.tileCount, 200);
  const WaterVertex* v = Vertices();
  EXPECT_EQ(v[0].x, -1000.0f);
  EXPECT_EQ(v[0].z, 0.0f);
  EXPECT_FLOAT_EQ(v[0].u, -6.0f);
  EXPECT_FLOAT_EQ(v[0].v, 0.0f);
  EXPECT_EQ(v[0].colour, 0xFFFFFFFFu);
  // c0, c1, c2, then c1, c3, c2.
  EXPECT_EQ(v[1].z, 100.0f);
  EXPECT_EQ(v[2].x, -900.0f);
  EXPECT_EQ(v[3].z, v[1].z);
  EXPECT_EQ(v[4].x, -900.0f);
  EXPECT_EQ(v[4].z, 100.0f);
  EXPECT_FLOAT_EQ(v[4].u, -5.4f);
  EXPECT_FLOAT_EQ(v[4].v, 0.6f);
  EXPECT_EQ(v[5].x, v[2].x);
}

TEST_F(WaterFixture, EmptyRectanglesAddNoTiles) {
  // The first rectangle has no depth, since z starts and ends at 5500; the second ends at x 3500,
  // before its start at 4100.
  water.AddWaveTiles(memory.data(), 3500, 5500, 4100, 5500, 300);
  water.AddWaveTiles(memory.data(), 4100, 4500, 3500, 5500, 300);
  EXPECT_EQ(water.tileCount, 0);
}

TEST_F(WaterFixture, TilesFollowTheCameraWhileTheirTextureStaysOnTheWorld) {
  // The camera offset is added to the grid position: 4000 - 5000 + 250 = -750. Texture coordinates
  // come from that moved position, so the pattern does not slide along with the camera.
  camera.position = {250, -140, 1100};
  water.AddWaveTiles(memory.data(), 4000, 5000, 4100, 5100, 100);
  const WaterVertex* v = Vertices();
  EXPECT_EQ(v[0].x, -750.0f);
  EXPECT_EQ(v[0].z, 1100.0f);
  EXPECT_FLOAT_EQ(v[0].u, -750.0f / 10000 * 60);
  EXPECT_FLOAT_EQ(v[0].v, 1100.0f / 10000 * 60);
}

TEST_F(WaterFixture, NearPassWrites276TilesAndDrawsThemBlended) {
  water.DrawNearWater(&device);
  EXPECT_EQ(water.tileCount, 276);
  // Two triangles per tile give 552. The draw is the last call logged, so this pass restores
  // nothing and its states can still be read from the device below.
  ASSERT_EQ(device.log.back(), "DrawPrimitive(D3DPT_TRIANGLELIST, 0, 552)");
  const DeviceState& s = device.State();
  EXPECT_EQ(s.Rs(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(s.Rs(D3DRS_ALPHATESTENABLE), 0u);
  EXPECT_EQ(s.Rs(D3DRS_LIGHTING), 0u);
  EXPECT_EQ(s.Tss(0, D3DTSS_ALPHAOP), static_cast<std::uint32_t>(D3DTOP_SELECTARG1));
  EXPECT_EQ(s.Tss(0, D3DTSS_COLOROP), static_cast<std::uint32_t>(D3DTOP_MODULATE));
  EXPECT_EQ(s.streamStride, 24u);
}

TEST_F(WaterFixture, FarPassIsOneQuadWithoutDepthAroundTheCamera) {
  camera.position = {100, -140, 1100};
  // The pass turns depth back on after drawing, so the states must be captured at the draw itself;
  // the final device state would not show them.
  device.keepDrawState = true;
  water.DrawFarWater(&device);
  ASSERT_EQ(device.draws.size(), 1u);
  const auto& draw = device.draws[0];
  EXPECT_EQ(draw.call.type, D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(draw.call.primitiveCount, 2u);
  EXPECT_EQ(draw.state.Rs(D3DRS_ZENABLE), 0u);
  EXPECT_EQ(draw.state.Rs(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(draw.state.Rs(D3DRS_ALPHABLENDENABLE), 0u);
  const auto* v = reinterpret_cast<const WaterVertex*>(draw.vertices.data());
  // The corners lie 10000 from the camera on each axis: 100 + 10000 and 1100 + 10000 here, 100 -
  // 10000 and 1100 - 10000 at the opposite corner.
  EXPECT_EQ(v[0].x, 10100.0f);
  EXPECT_EQ(v[0].z, 11100.0f);
  EXPECT_EQ(v[3].x, -9900.0f);
  EXPECT_EQ(v[3].z, -8900.0f);
  EXPECT_EQ(v[3].y, -200.0f);
  EXPECT_EQ(v[3].u, 30.0f);
  EXPECT_EQ(v[1].v, 30.0f);
  // Depth comes back on for what follows.
  EXPECT_EQ(device.State().Rs(D3DRS_ZENABLE), 1u);
  EXPECT_EQ(device.State().Rs(D3DRS_ZWRITEENABLE), 1u);
}

TEST_F(WaterFixture, BothPassesSendTheirTablesWithTheFramesTexture) {
  water.frame = 3;
  DrawInputs in;
  // This pointer is null because no texture file was loaded, yet the frame's name is still
  // recorded as current, as the last check shows.
  in.texture = water.textures[3].get();
  device.log.clear();
  water.DrawFarWater(&device);
  EXPECT_EQ(device.log, testing::Calls({testing::TableCalls(kFarWaterStates, in),
                                        {"DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 24)"},
                                        testing::TableCalls(kFarWaterRestore)}));
  device.log.clear();
  water.DrawNearWater(&device);
  EXPECT_EQ(device.log, testing::Calls({testing::TableCalls(kNearWaterStates, in),
                                        {"SetStreamSource(0, buffer, 24)",
                                         "DrawPrimitive(D3DPT_TRIANGLELIST, 0, 552)"}}));
  EXPECT_EQ(current.Get(), "water1_3.tga");
}

TEST_F(WaterFixture, RestoreRemakesTheBufferAndReleaseEmptiesEverything) {
  // Restoring after a build must not append the names again, so the count stays at 20.
  water.RestoreWater(&device);
  EXPECT_TRUE(water.tiles);
  EXPECT_EQ(water.frameNames.size(), 20u);
  water.ReleaseWater();
  EXPECT_FALSE(water.tiles);
  EXPECT_TRUE(water.frameNames.empty());
  water.AnimateWater(0.05f);  // an empty name list keeps frame 0
  EXPECT_EQ(water.frame, 0);
  water.DrawNearWater(&device);  // no buffer: nothing drawn, nothing breaks
}

}  // namespace
}  // namespace kv
