// Ice floes: the random draws of creation in their order, the drift, and the
// slanted removal line.
#include "actors/ice_floe.h"

#include <gtest/gtest.h>

#include "anim/support/mdl_writer.cpp"  // the model-file writer of the model tests
#include "math/random.h"
#include "support/actor_world.h"

namespace kv {
namespace {

TEST(IceFloe, CreationDrawsSizeThenHeadingThenDrift) {
  test::ActorWorld w;
  Rng rng{12345};
  w.ctx.rng = &rng;
  IceFloe floe(w.ctx);
  floe.Create("ice_1.x");

  Rng replay{12345};
  const int r1 = replay.RandomInt(0, 100), r2 = replay.RandomInt(0, 100),
            r3 = replay.RandomInt(0, 100);
  const float turn = (replay.RandomInt(0, 100) - 50) * 0.01f;
  const float drift = -30.0f - replay.RandomInt(0, 20);
  EXPECT_EQ(floe.meshes[0].scale, Vec3(1.5f + 0.01f * r3, 1.8f + 0.002f * r2, 1.5f + 0.01f * r1));
  Transform turned;
  turned.Rotate({0, 1, 0}, turn);
  EXPECT_EQ(floe.transform.axisZ, turned.axisZ);
  EXPECT_EQ(floe.drift, Vec3(drift, 0, 0));
  EXPECT_EQ(rng.State(), replay.State());  // nothing else was drawn
}

TEST(IceFloe, RemovalLineIsSlanted) {
  struct Case {
    float x, z;
    bool past;
  };
  // The line is x = -500 - 0.75 z.
  for (const Case& c :
       {Case{-2750, 3000, false}, Case{-2751, 3000, true}, Case{-2375, 2500, false},
        Case{-2376, 2500, true}, Case{-3400, 2600, true}, Case{-2449, 2600, false}}) {
    EXPECT_EQ(IceFloe::PastRemovalLine(c.x, c.z), c.past) << c.x << " " << c.z;
  }
}

TEST(IceFloe, DriftingAtThirtyFromTwentyFiveHundredItFinishesAfterAbout175Seconds) {
  test::ActorWorld w;
  Rng rng{1};
  w.ctx.rng = &rng;
  IceFloe floe(w.ctx);
  floe.Show();
  floe.Create("ice_1.x");
  floe.drift = {-30, 0, 0};
  floe.transform.position = {2500, -70, 3000};
  int frames = 0;
  while (floe.transform.alive && frames < 10000) {
    floe.Update(0.05f);
    ++frames;
  }
  EXPECT_NEAR(frames * 0.05f, 175.0f, 0.2f);
  EXPECT_LT(floe.transform.position.x, -2750.0f);
  EXPECT_EQ(floe.transform.position.y, -70.0f);
  // The mesh shows the frame before the last move.
  EXPECT_NEAR(floe.meshes[0].transform.position.x, floe.transform.position.x + 1.5f, 1e-2f);
}

}  // namespace
}  // namespace kv
