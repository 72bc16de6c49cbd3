// The actor base: flags, the base update with its sprite sweep, the draw gates
// and list order, restore and release.
#include "actors/actor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "actors/draw_recipes.h"
#include "anim/support/mdl_writer.cpp"  // the model-file writer of the model tests
#include "support/actor_world.h"
#include "support/table_calls.h"

namespace kv {
namespace {

// Checks the actor base on a recording device: the tests build actors on a fresh ActorWorld, fill
// their public part lists by hand, run an update, draw, reload, release or sweep, and read back
// lists, flags or the device's call log. MakeSprite gives sprites that start at alpha 255 and
// change by alphaRate a second, so a test decides when one fades out.
std::unique_ptr<Sprite> MakeSprite(const SceneContext& ctx, const std::string& name,
                                   float alphaRate = 0) {
  SpriteSetup s;
  s.baseName = name;
  s.extension = "tga";
  s.colour = {255, 255, 255, 255};
  s.colourRate = {0, 0, 0, alphaRate};
  s.frameTime = 1000;
  return std::make_unique<Sprite>(ctx, s);
}

TEST(Actor, NewActorIsAliveButNotEnabledUntilShown) {
  test::ActorWorld w;
  Actor actor(w.ctx);
  EXPECT_TRUE(actor.transform.alive);
  EXPECT_FALSE(actor.transform.enabled);
  // Cleared first so that the check below proves Show sets both flags, not just enabled.
  actor.transform.alive = false;
  actor.Show();
  EXPECT_TRUE(actor.transform.alive && actor.transform.enabled);
  // A shown actor without parts updates and draws without effect.
  actor.Update(0.05f);
  actor.DrawMeshes(&w.device);
  actor.DrawSprites(w.camera, &w.device);
  EXPECT_TRUE(w.device.log.empty());
}

TEST(Actor, HiddenOrFinishedActorsUpdateButDrawNothing) {
  test::ActorWorld w;
  Actor actor(w.ctx);
  actor.timers.emplace_back();
  // The timer goes from 1.0 to 0.75 and alpha from 255 to 252.5 (-10 a second for 0.25 s) although
  // the actor was never shown: updating does not wait for enabled.
  actor.timers.back().Start(1.0f, 10000);
  actor.spriteListA.push_back(MakeSprite(w.ctx, "snow", -10));
  actor.Update(0.25f);
  EXPECT_FLOAT_EQ(actor.timers[0].remaining, 0.75f);
  EXPECT_FLOAT_EQ(actor.spriteListA[0]->colour.a, 252.5f);
  w.device.log.clear();
  actor.DrawSprites(w.camera, &w.device);
  EXPECT_TRUE(w.device.log.empty());
  actor.Show();
  // Enabled but no longer alive, the other half of the draw gate: either flag missing must stop
  // drawing.
  actor.transform.alive = false;
  actor.DrawSprites(w.camera, &w.device);
  actor.DrawMeshes(&w.device);
  EXPECT_TRUE(w.device.log.empty());
}

TEST(Actor, FinishedSpritesAreSweptInTheSameUpdateKeepingTheOrder) {
  test::ActorWorld w;
  Actor actor(w.ctx);
  for (const char* name : {"a", "b", "c", "d", "e"})
    actor.spriteListA.push_back(MakeSprite(w.ctx, name));
  actor.spriteListC.push_back(MakeSprite(w.ctx, "shade", -1000));
  // At -1000 a second for 0.5 s, alpha would go from 255 to -245, so both finish at once. They are
  // neighbours, which catches a sweep that steps over the entry after a removed one.
  actor.spriteListA[1]->colourRate.a = -1000;  // b and c fade out in this update
  actor.spriteListA[2]->colourRate.a = -1000;
  actor.Update(0.5f);
  ASSERT_EQ(actor.spriteListA.size(), 3u);
  EXPECT_EQ(actor.spriteListA[0]->frameNames[0], "a.tga");
  EXPECT_EQ(actor.spriteListA[1]->frameNames[0], "d.tga");
  EXPECT_EQ(actor.spriteListA[2]->frameNames[0], "e.tga");
  EXPECT_TRUE(actor.spriteListC.empty());
}

TEST(Actor, SpritesDrawListByListFacingOrFixed) {
  test::ActorWorld w;
  Actor actor(w.ctx);
  actor.Show();
  // Added before the list A sprites, so the expected log matches only if the lists, not the order
  // of adding, decide the draw order.
  actor.spriteListC.push_back(MakeSprite(w.ctx, "shade"));
  actor.spriteListC.back()->faceCamera = false;
  actor.spriteListA.push_back(MakeSprite(w.ctx, "snow"));
  actor.spriteListA.push_back(MakeSprite(w.ctx, "flake"));
  w.camera.position = {0, -140, 1100};
  w.device.log.clear();
  actor.DrawSprites(w.camera, &w.device);
  // List A in its order, facing the camera, then list C lying fixed.
  const std::vector<std::string> bindAndDraw = {"SetTexture(0, null)",
                                                "DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 24)"};
  // The sprites differ only in name and facing, so the inputs of one serve for all three.
  const DrawInputs in = actor.spriteListA.front()->StateInputs();
  EXPECT_EQ(w.device.log, testing::Calls({
                              testing::TableCalls(kFacingSpriteStates, in),
                              bindAndDraw,
                              testing::TableCalls(kFacingSpriteStates, in),
                              bindAndDraw,
                              testing::TableCalls(kFixedSpriteStates, in),
                              bindAndDraw,
                          }));
  EXPECT_EQ(w.current.Get(), "shade.tga");
}

TEST(Actor, ReacquireReloadsSpriteTexturesIntoTheEmptiedPool) {
  test::ActorWorld w;
  Actor actor(w.ctx);
  actor.spriteListA.push_back(MakeSprite(w.ctx, "snow"));
  actor.spriteListC.push_back(MakeSprite(w.ctx, "shade"));
  w.meshTextures.Clear();
  // Takes index 0 of the emptied pool, so the reloaded sprites must land at 1 and 2, list A before
  // list C.
  w.meshTextures.Load("other.tga", &w.device);
  actor.ReacquireResources();
  EXPECT_EQ(w.meshTextures.Count(), 3);
  EXPECT_EQ(actor.spriteListA[0]->frameTextures[0], 1);
  EXPECT_EQ(actor.spriteListC[0]->frameTextures[0], 2);
}

TEST(Actor, ReleaseEmptiesEveryPartList) {
  test::ActorWorld w;
  Actor actor(w.ctx);
  actor.spriteListA.push_back(MakeSprite(w.ctx, "snow"));
  actor.spriteListC.push_back(MakeSprite(w.ctx, "shade"));
  actor.meshes.emplace_back();
  // A null model is enough: only the list lengths are checked, and the release must cope with the
  // empty pointer.
  actor.models.push_back(nullptr);
  actor.ReleaseModels();
  actor.ReleaseSprites();
  EXPECT_TRUE(actor.spriteListA.empty() && actor.spriteListC.empty() && actor.meshes.empty() &&
              actor.models.empty());
}

TEST(Actor, SweepDeletesFinishedActorsAndKeepsTheOrder) {
  test::ActorWorld w;
  ActorList list;
  for (int i = 0; i < 5; ++i) {
    list.push_back(std::make_unique<Actor>(w.ctx));
    list.back()->transform.position.x = float(i);
  }
  // Actors 1 and 2 are neighbours and 4 is the last, so the sweep meets both a run and the list's
  // end; 0 and 3 must remain.
  list[1]->transform.alive = false;
  list[2]->transform.alive = false;
  list[4]->transform.alive = false;
  SweepFinished(list);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]->transform.position.x, 0.0f);
  EXPECT_EQ(list[1]->transform.position.x, 3.0f);
}

}  // namespace
}  // namespace kv
