// ModelActor: parts built from file names, and the generic update that keeps the
// first mesh and the first model on the actor's own transform.
#include "actors/model_actor.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "anim/support/mdl_writer.cpp"  // the model-file writer of the model tests
#include "assets/fatal_error.h"
#include "support/actor_world.h"

namespace kv {
namespace {

bool SameTransform(const Transform& a, const Transform& b) {
  return a.enabled == b.enabled && a.alive == b.alive && a.axisZ == b.axisZ && a.axisY == b.axisY &&
         a.axisX == b.axisX && a.position == b.position && a.cruiseSpeed == b.cruiseSpeed &&
         a.motionDamping == b.motionDamping && a.motionSpeed == b.motionSpeed &&
         a.motionDirection == b.motionDirection;
}

TEST(ModelActor, NamesEndingInXMakeMeshesOthersModels) {
  test::ActorWorld w;
  ModelActor actor(w.ctx);
  actor.Create("ice_1.x");
  actor.Create("ICE_2.X");
  actor.Create("gull1.mdl");
  ASSERT_EQ(actor.meshes.size(), 2u);
  ASSERT_EQ(actor.models.size(), 1u);
  EXPECT_EQ(actor.meshes[0].name, "ice_1.x");
  EXPECT_EQ(actor.meshes[1].name, "ICE_2.X");
  // Out of sight until the first update.
  EXPECT_EQ(actor.meshes[0].transform.position, Vec3(10000, 10000, 10000));
  EXPECT_EQ(actor.meshes[1].transform.position, Vec3(10000, 10000, 10000));
  EXPECT_EQ(w.meshCache->Count(), 2);
  EXPECT_EQ(w.mdlCache.Count(), 1);

  // Another actor with the same file shares the cache entry.
  ModelActor other(w.ctx);
  other.Create("ice_1.x");
  EXPECT_EQ(w.meshCache->Count(), 2);
  EXPECT_EQ(other.meshes[0].mesh, actor.meshes[0].mesh);
}

TEST(ModelActor, EmptyNameCountsAsAModelName) {
  test::ActorWorld w;
  ModelActor actor(w.ctx);
  EXPECT_THROW(actor.Create(""), FatalError);  // no such model file
  EXPECT_TRUE(actor.meshes.empty());
}

TEST(ModelActor, UpdateCopiesTheTransformIntoTheFirstMeshAndModel) {
  test::ActorWorld w;
  ModelActor actor(w.ctx);
  actor.Show();
  actor.Create("berg.x");
  actor.Create("ice_1.x");
  actor.Create("gull1.mdl");
  actor.transform.position = {5, -70, 2500};
  actor.transform.Rotate({0, 1, 0}, 0.5f);
  actor.transform.SetMotion({1, 0, 0}, 30, 0.1f);
  actor.Update(0.05f);
  EXPECT_TRUE(SameTransform(actor.meshes[0].transform, actor.transform));
  EXPECT_TRUE(SameTransform(actor.models[0]->Placement(), actor.transform));
  // Further parts are the kind's to place.
  EXPECT_EQ(actor.meshes[1].transform.position, Vec3(10000, 10000, 10000));
}

TEST(ModelActor, DrawsMeshesThenModelsOnlyWhileEnabledAndAlive) {
  test::ActorWorld w;
  ModelActor actor(w.ctx);
  actor.Create("ice_1.x");
  actor.Create("gull1.mdl");
  actor.Update(0.05f);
  w.device.log.clear();
  actor.DrawMeshes(&w.device);  // not shown yet
  EXPECT_TRUE(w.device.log.empty());

  actor.Show();
  actor.DrawMeshes(&w.device);
  EXPECT_GE(w.device.draws.size(), 2u);
  // The mesh (drawn with its own grey material) comes before the model (drawn from
  // its vertex buffer).
  const auto& log = w.device.log;
  const auto mesh = std::find(log.begin(), log.end(), "SetMaterial(0.5, 0.5, 0.5, 1)");
  const auto model = std::find_if(log.begin(), log.end(), [](const std::string& l) {
    return l.rfind("SetStreamSource(0, buffer", 0) == 0;
  });
  ASSERT_NE(mesh, log.end());
  ASSERT_NE(model, log.end());
  EXPECT_LT(mesh, model);

  actor.transform.alive = false;
  w.device.log.clear();
  actor.DrawMeshes(&w.device);
  EXPECT_TRUE(w.device.log.empty());
}

TEST(ModelActor, ReacquireAttachesMeshesToTheNewCache) {
  test::ActorWorld w;
  ModelActor a(w.ctx), b(w.ctx);
  a.Create("berg.x");
  b.Create("ice_1.x");
  b.Create("berg.x");
  // A device reset empties the cache; the actors attach again in the order asked.
  w.meshCache = std::make_unique<XMeshCache>();
  w.ctx.meshCache = w.meshCache.get();
  b.ReacquireResources();
  a.ReacquireResources();
  ASSERT_EQ(w.meshCache->Count(), 2);
  EXPECT_EQ(w.meshCache->Find("ice_1.x"), 0);
  EXPECT_EQ(w.meshCache->Find("berg.x"), 1);
  EXPECT_EQ(a.meshes[0].mesh, b.meshes[1].mesh);
}

}  // namespace
}  // namespace kv
