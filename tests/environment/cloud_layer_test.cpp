// Cloud layers: the grid's vertices at the sample camera, the fade to the rim,
// the scroll wrap, and the draw states.
#include "environment/cloud_layer.h"

#include <gtest/gtest.h>

#include <cstring>

#include "assets/current_texture_name.h"
#include "environment/draw_recipes.h"
#include "platform/recording_device.h"
#include "support/table_calls.h"

namespace kv {
namespace {

// The layer is built once, with tiling 6, so a test that moves the camera has to call RebuildLayer
// before it reads vertices. The context's pointers are filled in after the layer is constructed on
// it but before BuildLayer runs.
struct CloudFixture : ::testing::Test {
  RecordingDevice device;
  Camera camera;
  CurrentTextureName current;
  SceneContext ctx;
  CloudLayer layer{ctx};

  CloudFixture() {
    ctx.device = &device;
    ctx.camera = &camera;
    ctx.currentTexture = &current;
    layer.BuildLayer(0.03f, 0.02f, 6.0f);
  }

  // Views the mesh's bytes as vertices, so it needs a live mesh: after ReleaseLayer there is
  // nothing to read.
  const CloudVertex* Vertices() const {
    return reinterpret_cast<const CloudVertex*>(layer.mesh->Data());
  }
  // The first vertex written at local grid point (x, z).
  const CloudVertex* At(float x, float z) const {
    // Triangles repeat the grid points they share, so the scan stops at the first match. Exact
    // float comparison works because the tests use whole-number positions. The camera must still
    // be where the last rebuild saw it, or the subtraction no longer gives grid coordinates.
    for (int i = 0; i < CloudLayer::kVertexCount; ++i) {
      const CloudVertex& v = Vertices()[i];
      if (v.x - camera.position.x == x && v.z - camera.position.z == z) return &v;
    }
    return nullptr;
  }
};

TEST_F(CloudFixture, VerticesAtTheSampleCamera) {
  ASSERT_TRUE(layer.mesh);
  // 18 triangles of three vertices make 54, and 1296 / 54 is 24 bytes a vertex.
  EXPECT_EQ(layer.mesh->Length(), 1296u);
  EXPECT_EQ(layer.names, std::vector<std::string>{"clouds.tga"});
  camera.position = {0, 100, 0};
  layer.RebuildLayer(camera);
  const CloudVertex* inner = At(-3000, -3000);
  ASSERT_TRUE(inner);
  // Height is camera y + 500 - world z / 8: here 100 + 500 + 375 = 975, and at the corner 100 +
  // 500 - 1125 = -525.
  EXPECT_EQ(inner->y, 975.0f);
  EXPECT_EQ(inner->colour, 0xCCCCCCCCu);
  const CloudVertex* corner = At(9000, 9000);
  ASSERT_TRUE(corner);
  EXPECT_EQ(corner->y, -525.0f);
  EXPECT_EQ(corner->colour, 0u);
  const CloudVertex* rim = At(-9000, 3000);
  ASSERT_TRUE(rim);
  EXPECT_EQ(rim->colour, 0u);
  // u = (x + S) / 2S * tiling: -3000 gives 1.5, 9000 gives 7.5.
  EXPECT_FLOAT_EQ(inner->u, 1.5f);
  EXPECT_FLOAT_EQ(corner->v, 7.5f);
  // Cell (0, 0) starts at (-9000, -9000); its second vertex is (-3000, -9000).
  EXPECT_EQ(Vertices()[0].x, -9000.0f);
  EXPECT_EQ(Vertices()[1].x, -3000.0f);
  EXPECT_EQ(Vertices()[1].z, -9000.0f);
  EXPECT_EQ(Vertices()[2].z, -3000.0f);
}

TEST_F(CloudFixture, FollowsTheCameraAndSlopesWithWorldZ) {
  camera.position = {0, -140, 1100};
  layer.RebuildLayer(camera);
  const CloudVertex* inner = At(-3000, -3000);
  ASSERT_TRUE(inner);
  EXPECT_EQ(inner->x, -3000.0f);
  EXPECT_EQ(inner->z, -1900.0f);
  EXPECT_EQ(inner->y, -140 + 500 + 1900 * 0.125f);
}

TEST_F(CloudFixture, RebuildDependsOnlyOnCameraAndScroll) {
  camera.position = {10, 20, 30};
  layer.RebuildLayer(camera);
  // Copied out, because the next rebuild writes new vertices and the old values are needed for
  // comparison.
  std::vector<CloudVertex> first(Vertices(), Vertices() + CloudLayer::kVertexCount);
  layer.uOffset = 0.5f;
  layer.RebuildLayer(camera);
  for (int i = 0; i < CloudLayer::kVertexCount; ++i) {
    EXPECT_EQ(Vertices()[i].x, first[i].x);
    EXPECT_EQ(Vertices()[i].y, first[i].y);
    EXPECT_EQ(Vertices()[i].colour, first[i].colour);
    EXPECT_FLOAT_EQ(Vertices()[i].u, first[i].u + 0.5f);
    EXPECT_EQ(Vertices()[i].v, first[i].v);
  }
}

TEST_F(CloudFixture, ScrollKeepsTwoAndWrapsAboveAndBelow) {
  layer.uSpeed = 1;
  layer.vSpeed = -1;
  layer.uOffset = 1.5f;
  layer.vOffset = 0.25f;
  // u goes to 1.5 + 0.5 = 2; v goes to 0.25 - 0.5 = -0.25 and then gains 2. The second step takes
  // u to 2.25, past 2, so it drops to 0.25. These are exact binary fractions, so plain equality
  // holds.
  layer.AnimateLayer(0.5f);
  EXPECT_EQ(layer.uOffset, 2.0f);   // exactly 2 is kept
  EXPECT_EQ(layer.vOffset, 1.75f);  // below 0 rises by 2
  layer.AnimateLayer(0.25f);
  EXPECT_EQ(layer.uOffset, 0.25f);
  EXPECT_EQ(layer.vOffset, 1.5f);
}

TEST_F(CloudFixture, DrawsEighteenTrianglesBlendedWithoutDepth) {
  // Keeps the state as it was at the draw; by the time the test looks, DrawLayer has already put
  // the colour operation back to MODULATE.
  device.keepDrawState = true;
  layer.DrawLayer(&device);
  ASSERT_EQ(device.draws.size(), 1u);
  const auto& draw = device.draws[0];
  EXPECT_EQ(draw.call.primitiveCount, 18u);
  EXPECT_EQ(draw.state.Rs(D3DRS_ZENABLE), 0u);
  EXPECT_EQ(draw.state.Rs(D3DRS_ZWRITEENABLE), 0u);
  EXPECT_EQ(draw.state.Rs(D3DRS_ALPHABLENDENABLE), 1u);
  EXPECT_EQ(draw.state.Tss(0, D3DTSS_COLOROP), static_cast<std::uint32_t>(D3DTOP_MODULATE2X));
  EXPECT_EQ(draw.state.Tss(0, D3DTSS_ALPHAOP), static_cast<std::uint32_t>(D3DTOP_MODULATE));
  EXPECT_EQ(device.State().Tss(0, D3DTSS_COLOROP), static_cast<std::uint32_t>(D3DTOP_MODULATE));
  EXPECT_EQ(device.State().Rs(D3DRS_ZENABLE), 0u);  // the far sea turns it on again
}

TEST_F(CloudFixture, DrawSendsTheCloudTableAroundItsOneDraw) {
  // Drops what building the layer logged, so the comparison covers the draw alone: state table,
  // one draw, restore table and nothing in between.
  device.log.clear();
  layer.DrawLayer(&device);
  DrawInputs in;
  in.texture = layer.textures[0].get();
  in.stream = layer.mesh.get();
  in.streamStride = sizeof(CloudVertex);
  EXPECT_EQ(device.log, testing::Calls({testing::TableCalls(kCloudLayerStates, in),
                                        {"DrawPrimitive(D3DPT_TRIANGLELIST, 0, 18)"},
                                        testing::TableCalls(kCloudLayerRestore)}));
  EXPECT_EQ(current.Get(), "clouds.tga");
}

TEST_F(CloudFixture, ReleaseEmptiesAndRestoreRemakes) {
  layer.ReleaseLayer();
  EXPECT_FALSE(layer.mesh);
  EXPECT_TRUE(layer.names.empty());
  layer.AnimateLayer(0.05f);  // no mesh: scrolls only
  layer.DrawLayer(&device);
  layer.RestoreLayer(&device);
  EXPECT_TRUE(layer.mesh);
}

}  // namespace
}  // namespace kv
