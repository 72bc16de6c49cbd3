// The floe field: seeding's draws and places, the spawner's timer and odds,
// and the floes that cross their line leaving through the world's sweep.
#include "environment/floe_field.h"

#include <gtest/gtest.h>

#include <fstream>

#include "actors/ice_floe.h"
#include "actors/support/actor_world.h"
#include "anim/support/mdl_writer.cpp"  // the model-file writer of the model tests
#include "math/random.h"

namespace kv {
namespace {

// A test that makes its own Rng{99} can repeat the draws of rng. The timer is started here and
// reads as fired until its first tick.
struct FloeFixture : ::testing::Test {
  test::ActorWorld w;
  SceneTimers timers;
  Rng rng{99};
  SceneWorld world;

  FloeFixture() {
    std::ofstream(w.folder.Root() + "/xfiles/ice_2.x") << test::TriangleXFile();
    w.ctx.rng = &rng;
    w.ctx.timers = &timers;
    timers.floeTimer.Start(2.0f, 10000);
  }
  // The cast is unchecked; it relies on the world's floes being IceFloe objects, as SeedFloes and
  // SpawnFloe make them.
  IceFloe& Floe(std::size_t i) { return static_cast<IceFloe&>(*world.floes[i]); }
};

TEST_F(FloeFixture, SeedingPlacesTenFloesWithTheirDrawsInOrder) {
  SeedFloes(world, w.ctx);
  ASSERT_EQ(world.floes.size(), 10u);
  // Repeats the draws one for one. Their order matters: a missing, extra or swapped draw shifts
  // the later values, and the state comparison after the loop catches a surplus draw at the end.
  Rng replay{99};
  for (int i = 0; i < 10; ++i) {
    const float base = -3500.0f + 700.0f * i;
    const int zr = replay.RandomInt(0, 6000);
    const int xr = replay.RandomInt(0, 500);
    const char* file = replay.RandomInt(0, 2) == 1 ? "ice_1.x" : "ice_2.x";
    for (int k = 0; k < 4; ++k) replay.RandomInt(0, 100);  // size and heading
    const float drift = -30.0f - replay.RandomInt(0, 20);
    IceFloe& floe = Floe(i);
    EXPECT_EQ(floe.meshes[0].name, file);
    EXPECT_EQ(floe.drift.x, drift);
    // Seeding runs one update of 0.01 s. With i = 2, xr = 100 and drift = -40 the floe ends at
    // -2100 + 100 - 0.4 = -2000.4.
    EXPECT_FLOAT_EQ(floe.transform.position.x, base + xr + drift * 0.01f);
    EXPECT_EQ(floe.transform.position.z, 2500.0f + zr);
    EXPECT_EQ(floe.transform.position.y, -70.0f);
    EXPECT_TRUE(floe.transform.enabled);
    // The seeding update placed the mesh on the floe.
    EXPECT_EQ(floe.meshes[0].transform.position.z, floe.transform.position.z);
    // The leftmost floes can start beyond their line, for example x = -3500 at z = 2600. They stay
    // in the list with alive false.
    const bool past =
        IceFloe::PastRemovalLine(floe.transform.position.x, floe.transform.position.z);
    EXPECT_EQ(floe.transform.alive, !past);
  }
  EXPECT_EQ(rng.State(), replay.State());
}

TEST_F(FloeFixture, SeededFloeLeftOfItsLineGoesInTheFirstFloeUpdate) {
  SeedFloes(world, w.ctx);
  Floe(3).transform.position = {-3400, -70, 2600};  // the line is at -2450
  Floe(3).Update(0.01f);
  EXPECT_FALSE(Floe(3).transform.alive);
  // Kept for comparing addresses; the sweep destroys the floe, so this must not be dereferenced
  // afterwards.
  const Actor* gone = &Floe(3);
  // Counted before the sweep, since seeding may have left other floes finished too. One that
  // crosses its line during UpdateFloes itself stays listed until the next sweep, so the sizes
  // still agree.
  std::size_t alive = 0;
  for (const auto& floe : world.floes) alive += floe->transform.alive;
  UpdateFloes(world, 0.05f);
  EXPECT_EQ(world.floes.size(), alive);
  for (const auto& floe : world.floes) EXPECT_NE(floe.get(), gone);
}

TEST_F(FloeFixture, SpawnerWaitsForTheTimerAndOneInTen) {
  timers.floeTimer.Tick(0.05f);  // the first frame: not fired
  const std::uint32_t state = rng.State();
  SpawnFloe(world, w.ctx);
  EXPECT_TRUE(world.floes.empty());
  EXPECT_EQ(rng.State(), state);  // nothing drawn either

  timers.floeTimer.Start(2.0f, 10000);
  for (;;) {  // a generator state whose odds draw is 1
    // The odds are tried on a copy, so rng stops just before the winning draw and SpawnFloe makes
    // that draw itself.
    Rng probe = rng;
    if (probe.RandomInt(0, 10) == 1) break;
    rng.Rand();
  }
  Rng replay = rng;
  replay.RandomInt(0, 10);
  const int zr = replay.RandomInt(0, 6000);
  SpawnFloe(world, w.ctx);
  ASSERT_EQ(world.floes.size(), 1u);
  const Vec3 p = Floe(0).transform.position;
  EXPECT_EQ(p.z, 2500.0f + zr);
  EXPECT_FLOAT_EQ(p.x, 0.85f * p.z);
  EXPECT_EQ(p.y, -70.0f);
  EXPECT_EQ(Floe(0).meshes[0].transform.position, Vec3(10000, 10000, 10000));  // no update yet

  int spawned = 0;
  // Nothing ticks the timer here, so it stays fired and each call reaches the odds draw: about
  // 2000 / 10 = 200 floes.
  for (int i = 0; i < 2000; ++i) {
    const std::size_t before = world.floes.size();
    SpawnFloe(world, w.ctx);
    spawned += world.floes.size() > before;
  }
  EXPECT_GT(spawned, 150);
  EXPECT_LT(spawned, 250);
}

TEST_F(FloeFixture, FloeSpawnedAtTwentyFiveHundredTravels4500Units) {
  IceFloe floe(w.ctx);
  floe.Show();
  floe.Create("ice_1.x");
  floe.transform.position = {2125, -70, 2500};
  for (float drift : {-30.0f, -49.0f}) {
    floe.transform.position.x = 2125;
    // The run with the previous drift ended by clearing this flag.
    floe.transform.alive = true;
    floe.drift = {drift, 0, 0};
    float seconds = 0;
    // 4500 units take 150 s at 30 a second and about 91.8 s at 49. The 300 s limit ends the loop
    // if the floe never finishes.
    while (floe.transform.alive && seconds < 300) {
      floe.Update(0.05f);
      seconds += 0.05f;
    }
    EXPECT_NEAR(seconds, 4500 / -drift, 0.2f);
  }
}

}  // namespace
}  // namespace kv
