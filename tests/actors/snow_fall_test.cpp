// The snowfall: flake odds, the draws that make a flake, its 25 s fall, and
// the random walk of the odds within 10 to 19.
#include "actors/snow_fall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "anim/support/mdl_writer.cpp"  // the model-file writer of the model tests
#include "math/random.h"
#include "support/actor_world.h"

namespace kv {
namespace {

struct SnowFixture : ::testing::Test {
  test::ActorWorld w;
  SceneTimers timers;
  Rng rng{3};
  SnowFall snow{w.ctx};

  SnowFixture() {
    w.ctx.rng = &rng;
    w.ctx.timers = &timers;
    w.camera.position = {0, -140, 1100};
    snow.Show();
    snow.Create("snow.jpg");
  }

  // A frame: the tick timer first, as the scene runs it.
  void Step(float dt) {
    timers.tickTimer.Tick(dt);
    snow.Update(dt);
  }
};

TEST_F(SnowFixture, CreationSetsTheOddsAndOneTenSecondTimer) {
  Rng replay{3};
  EXPECT_EQ(snow.flakeOdds, 10 + replay.RandomInt(0, 10));
  EXPECT_EQ(snow.minOdds, 10);
  EXPECT_EQ(snow.maxOdds, 19);
  ASSERT_EQ(snow.timers.size(), 1u);
  EXPECT_EQ(snow.timers[0].period, 10.0f);
  EXPECT_EQ(snow.timers[0].repeats, 10000);
  EXPECT_TRUE(snow.meshes.empty() && snow.models.empty());
}

TEST_F(SnowFixture, OddsOfTenMakeAFlakeOnAboutOneTickInTen) {
  snow.flakeOdds = snow.minOdds = snow.maxOdds = 10;
  timers.tickTimer.Start(0.04f, 10000);
  int made = 0;
  for (int i = 0; i < 10000; ++i) {
    Step(0.04f);
    // A flake made in this step is last and has not aged yet.
    made += !snow.spriteListA.empty() && snow.spriteListA.back()->frameTimer == 0.0f;
  }
  EXPECT_GT(made, 900);
  EXPECT_LT(made, 1100);
}

TEST_F(SnowFixture, AFlakeIsDrawnInItsOrderAndFallsForTwentyFiveSeconds) {
  timers.tickTimer.Start(0.04f, 10000);
  // Find a generator state whose next spawn test succeeds.
  for (;;) {
    Rng probe = rng;
    if (probe.RandomInt(0, snow.flakeOdds) == 1) break;
    rng.Rand();
  }
  Rng replay = rng;
  replay.RandomInt(0, snow.flakeOdds);
  const float speed = 10.0f + replay.RandomInt(0, 5);
  const float dz = replay.RandomInt(0, 200) + 100.0f;
  const float dx = replay.RandomInt(0, 300) - 150.0f;
  float sway = (replay.RandomInt(0, 200) - 100) * 0.05f;
  sway = std::clamp(sway + (replay.RandomInt(0, 200) - 100) * 0.005f, -10.0f, 10.0f);

  snow.Update(0.0f);  // the tick reads as fired; no time passes
  ASSERT_EQ(snow.spriteListA.size(), 1u);
  const Sprite& flake = *snow.spriteListA[0];
  EXPECT_EQ(flake.transform.position, Vec3(dx, -140 + 130, 1100 + dz));
  EXPECT_EQ(flake.sway.x, sway);
  EXPECT_EQ(flake.transform.motionSpeed, speed);
  EXPECT_EQ(flake.frameNames, std::vector<std::string>{"snow.tga"});
  EXPECT_FALSE(flake.depthTest);
  EXPECT_EQ(flake.colour.a, 155.0f);
  EXPECT_EQ(flake.alphaOp, D3DTOP_MODULATE4X);
  EXPECT_EQ(flake.colourOp, D3DTOP_MODULATE2X);

  // No more flakes: watch this one fall until it is removed.
  timers.tickTimer.Clear();
  float seconds = 0, lastY = flake.transform.position.y;
  while (!snow.spriteListA.empty() && seconds < 30) {
    lastY = snow.spriteListA[0]->transform.position.y;
    Step(0.05f);
    seconds += 0.05f;
  }
  EXPECT_NEAR(seconds, 25.0f, 0.06f);
  const float fallen = -10 - lastY;
  EXPECT_GE(fallen, 250.0f - 1);
  EXPECT_LE(fallen, 350.0f);
  EXPECT_NEAR(fallen, 25 * speed, 1.0f);
}

TEST_F(SnowFixture, OddsWalkWithinTenToNineteenForAnyRun) {
  int low = snow.flakeOdds, high = snow.flakeOdds;
  for (int i = 0; i < 100000; ++i) {  // 5000 steps of the walk
    snow.Update(0.5f);
    low = std::min(low, snow.flakeOdds);
    high = std::max(high, snow.flakeOdds);
  }
  EXPECT_EQ(low, 10);
  EXPECT_EQ(high, 19);
  EXPECT_EQ(snow.timers[0].period, 10.0f);
}

TEST_F(SnowFixture, FlakesSwayAtMostTenUnitsPerSecond) {
  timers.tickTimer.Start(0.04f, 10000);
  float widest = 0;
  for (int i = 0; i < 5000; ++i) {
    Step(0.04f);
    for (const auto& flake : snow.spriteListA) widest = std::max(widest, std::fabs(flake->sway.x));
  }
  EXPECT_LE(widest, 10.0f);
  EXPECT_GT(widest, 5.0f);  // the sway does wander past its start range
}

}  // namespace
}  // namespace kv
