// Drawing instances on the recording device: triangle orders, vertex colours from the
// lighting, the model's state table, body parts, hidden meshes and the world transform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/draw_recipes.h"
#include "anim/support/model_fixture.h"
#include "assets/current_texture_name.h"
#include "support/table_calls.h"

namespace kv {
namespace {

using namespace kv::test;

std::vector<ModelVertex> Vertices(const RecordingDevice::RecordedDraw& draw) {
  std::vector<ModelVertex> out(draw.vertices.size() / sizeof(ModelVertex));
  std::memcpy(out.data(), draw.vertices.data(), out.size() * sizeof(ModelVertex));
  return out;
}

// The strip/fan entry a drawn vertex came from: the fixture writes s = 8 i on 64 texels.
int Entry(const ModelVertex& v) {
  return static_cast<int>(std::lround(v.u * 8));
}

struct Drawn {
  ModelWorld world;
  std::unique_ptr<MdlModel> model;
  ModelDrawScratch scratch;
  CurrentTextureName current;

  explicit Drawn(const FixtureModel& m) : model(world.Create(m)) {
    world.device.log.clear();
    model->DrawModel(&world.device, world.textures, current, scratch);
  }
};

TEST(MdlDraw, StripAndFanTriangleOrders) {
  Drawn d(TwoBoneModel());
  ASSERT_EQ(d.world.device.draws.size(), 1u);
  const auto& draw = d.world.device.draws[0];
  EXPECT_EQ(draw.call.type, D3DPT_TRIANGLELIST);
  ASSERT_EQ(draw.call.primitiveCount, 6u);
  const std::vector<ModelVertex> v = Vertices(draw);
  const int expected[6][3] = {
      {1, 2, 0}, {3, 4, 2}, {1, 3, 2},  // strip: even triangles first, then odd
      {1, 2, 0}, {2, 3, 0}, {3, 4, 0},  // fan
  };
  for (int t = 0; t < 6; ++t) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(Entry(v[3 * t + c]), expected[t][c]) << t << "," << c;
  }
  // Skinned positions: vertices 3 and 4 ride on the child bone at (10, 0, 0).
  EXPECT_FLOAT_EQ(v[3].x, 13.0f);  // S3 of the strip's second triangle
  EXPECT_FLOAT_EQ(v[2].x, 0.0f);
  EXPECT_FLOAT_EQ(v[0].v, 4.0f / 32.0f);  // t in texels over the height
}

TEST(MdlDraw, PositionsFlipY) {
  FixtureModel m = TwoBoneModel();
  for (auto& p : m.bodyParts[0].submodels[0].vertices) p.y = 2.0f, p.z = 3.0f;
  Drawn d(m);
  const std::vector<ModelVertex> v = Vertices(d.world.device.draws[0]);
  EXPECT_FLOAT_EQ(v[0].y, -2.0f);
  EXPECT_FLOAT_EQ(v[0].z, 3.0f);
}

TEST(MdlDraw, LightValuesGiveTheGreys) {
  FixtureModel m = TwoBoneModel();
  Drawn lit(m);
  const std::vector<ModelVertex> v = Vertices(lit.world.device.draws[0]);
  // Strip: normal (0, 0, 1) faces the light (0, 0, -1): 224 / 255 -> 230.
  EXPECT_EQ(v[0].colour, 0xffe6e6e6u);
  // Fan: normal (0, 0, -1) points with the light, turned away: 32 / 255 -> 80.
  EXPECT_EQ(v[9].colour, 0xff505050u);
  m.textures[0].flags = kTextureFlatShade;
  Drawn flat(m);
  for (const ModelVertex& vertex : Vertices(flat.world.device.draws[0])) {
    EXPECT_EQ(vertex.colour, 0xffc8c8c8u);  // 185.6 / 255 -> 200
  }
}

TEST(MdlDraw, LightFollowsTheBoneRotation) {
  FixtureModel m = TwoBoneModel();
  m.bones[0].values[3] = 3.14159265f;  // root turned half about X: its normals flip
  Drawn d(m);
  const std::vector<ModelVertex> v = Vertices(d.world.device.draws[0]);
  EXPECT_EQ(v[0].colour, 0xff505050u);
  EXPECT_EQ(v[9].colour, 0xffe6e6e6u);
}

TEST(MdlDraw, EachMeshSendsTheModelTableBetweenTheWorldMatrices) {
  Drawn d(TwoBoneModel());
  std::unique_ptr<VertexBuffer> buffer;  // stands for the model's own in the log line
  ASSERT_EQ(
      d.world.device.CreateVertexBuffer(24, 0, kModelVertexFormat, D3DPOOL_SYSTEMMEM, &buffer),
      S_OK);
  DrawInputs in;
  in.stream = buffer.get();
  in.streamStride = sizeof(ModelVertex);
  in.texture = d.world.textures.At(d.world.textures.FindIndex("skin.png"));
  ASSERT_NE(in.texture, nullptr);
  const std::vector<std::string> expected = testing::Calls({
      {"SetTransform(D3DTS_WORLD)"},
      testing::TableCalls(kModelMeshStates, in),
      {"DrawPrimitive(D3DPT_TRIANGLELIST, 0, 6)", "SetTransform(D3DTS_WORLD)"},
  });
  EXPECT_EQ(d.world.device.log, expected);
  EXPECT_EQ(d.current.Get(), "skin.png");
  Matrix world;
  d.world.device.GetTransform(D3DTS_WORLD, &world);
  const Matrix identity = Matrix::Identity();
  EXPECT_EQ(std::memcmp(&world, &identity, sizeof world), 0);
}

TEST(MdlDraw, EveryBodyPartWritesFromTheBufferStart) {
  FixtureModel m = TwoBoneModel();
  m.bodyParts.push_back(m.bodyParts[0]);
  m.bodyParts[1].base = 1;
  Drawn d(m);
  ASSERT_EQ(d.world.device.draws.size(), 2u);
  EXPECT_EQ(std::count(d.world.device.log.begin(), d.world.device.log.end(),
                       "DrawPrimitive(D3DPT_TRIANGLELIST, 0, 6)"),
            2);
}

TEST(MdlDraw, HiddenTextureMeshDrawsNothingOthersDo) {
  FixtureModel m = TwoBoneModel();
  m.textures.push_back({"hidden.png", kTextureHidden, 64, 64});
  m.skins = {{0, 1}};
  FixtureSubmodel& sub = m.bodyParts[0].submodels[0];
  FixtureMesh hidden = sub.meshes[0];
  hidden.skinRef = 1;
  hidden.normalCount = 0;
  sub.meshes.insert(sub.meshes.begin(), hidden);
  Drawn d(m);
  ASSERT_EQ(d.world.device.draws.size(), 1u);
  EXPECT_NE(std::find(d.world.device.log.begin(), d.world.device.log.end(),
                      "DrawPrimitive(D3DPT_TRIANGLELIST, 0, 6)"),
            d.world.device.log.end());
  // The hidden mesh still binds its texture, as every mesh does.
  EXPECT_NE(
      std::find(d.world.device.log.begin(), d.world.device.log.end(), "SetTexture(0, hidden.png)"),
      d.world.device.log.end());
}

TEST(MdlDraw, SecondMeshStartsAfterTheFirst) {
  FixtureModel m = TwoBoneModel();
  FixtureSubmodel& sub = m.bodyParts[0].submodels[0];
  sub.meshes.push_back(sub.meshes[0]);
  sub.meshes[1].normalCount = 0;
  Drawn d(m);
  const auto& log = d.world.device.log;
  EXPECT_NE(std::find(log.begin(), log.end(), "DrawPrimitive(D3DPT_TRIANGLELIST, 18, 6)"),
            log.end());
}

TEST(MdlDraw, WorldTransformTurnsByTheLiteral157) {
  ModelWorld world;
  auto model = world.Create(TwoBoneModel());
  model->Placement().position = Vec3(5, 6, 7);
  Matrix w = model->WorldMatrix();
  // Model Z (up) to scene Y, model X to scene Z, model Y to scene X, within 1.57's error.
  EXPECT_NEAR(w.m[2][1], 1.0f, 1e-5);
  EXPECT_NEAR(w.m[0][2], 1.0f, 1e-5);
  EXPECT_NEAR(w.m[1][0], 1.0f, 1e-5);
  EXPECT_NEAR(w.m[0][0], std::cos(1.57f), 1e-6);  // not a quarter turn exactly
  EXPECT_EQ(w.m[3][0], 5.0f);
  EXPECT_EQ(w.m[3][1], 6.0f);
  EXPECT_EQ(w.m[3][2], 7.0f);
  EXPECT_EQ(w.m[3][3], 1.0f);

  model->SetScale(Vec3(2, 2, 2));
  Matrix s = model->WorldMatrix();
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(s.m[r][c], 2 * w.m[r][c]);
  }
  EXPECT_EQ(s.m[3][0], 5.0f);  // about the placement position
}

TEST(MdlDraw, InvisibleOrBufferlessDrawsNothing) {
  ModelWorld world;
  auto model = world.Create(TwoBoneModel());
  ModelDrawScratch scratch;
  CurrentTextureName current;
  model->SetVisible(false);
  world.device.log.clear();
  model->DrawModel(&world.device, world.textures, current, scratch);
  EXPECT_TRUE(world.device.log.empty());

  ScopedDirectory root(world.folder.Root());
  MdlModel noBuffer(ModelContext{world.cache, world.textures, nullptr}, "m.mdl", 0, 0, 0);
  EXPECT_FALSE(noBuffer.HasVertexBuffer());
  noBuffer.DrawModel(&world.device, world.textures, current, scratch);
  EXPECT_TRUE(world.device.log.empty());
}

}  // namespace
}  // namespace kv
