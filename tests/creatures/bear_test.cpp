// The bear: its clip sequence with and without aircraft, the launch of the
// aircraft, the sway limit, the bob and the shade quad.
#include "creatures/bear.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "actors/helicopter.h"
#include "actors/plane.h"
#include "creatures/support/creature_world.h"

namespace kv {
namespace {

constexpr float kDt = 0.05f;

struct BearFixture : ::testing::Test {
  test::CreatureWorld w;
  Bear bear{w.ctx};

  BearFixture() {
    bear.Show();
    bear.transform.position = {0, -180, 1500};
    bear.Create("iceberg1.x");
  }

  MdlModel& Model() { return *bear.models[0]; }

  // One frame as the scene runs it: timers first, then the bear.
  void Step(float dt = kDt) {
    w.TickTimers(dt);
    bear.Update(dt);
  }

  // The clip of every loop that starts within `seconds`, in order.
  std::vector<std::string> LoopStarts(float seconds) {
    std::vector<std::string> starts{Model().ClipName()};
    for (float t = 0; t < seconds; t += kDt) {
      const std::string before = Model().ClipName();
      const float frame = Model().Frame();
      Step();
      if (Model().ClipName() != before || Model().Frame() < frame)
        starts.push_back(Model().ClipName());
    }
    return starts;
  }

  // An aircraft stand-in the bear can watch.
  void AddAircraftAt(float z) {
    w.aircraft.push_back(std::make_unique<ModelActor>(w.ctx));
    w.aircraft.back()->transform.position = {0, 50, z};
  }
};

TEST_F(BearFixture, CreationBuildsModelFloeBobTimerShadeAndCountdown) {
  ASSERT_EQ(bear.models.size(), 1u);
  EXPECT_EQ(Model().ClipName(), "act1");
  EXPECT_EQ(Model().Scale(), Vec3(2, 2, 2));
  ASSERT_EQ(bear.meshes.size(), 1u);
  EXPECT_EQ(bear.meshes[0].name, "iceberg1.x");
  ASSERT_EQ(bear.timers.size(), 1u);
  EXPECT_EQ(bear.timers[0].period, 3.14f);
  EXPECT_EQ(bear.timers[0].repeats, 10000);
  EXPECT_EQ(Model().BodyNumber(), 1 * 27);  // the accessory (base 27), choice 1
  EXPECT_EQ(bear.homePosition, Vec3(0, -180, 1500));
  EXPECT_GE(bear.drinkCountdown, 3);
  EXPECT_LE(bear.drinkCountdown, 5);
  EXPECT_EQ(bear.shadePosition, Vec3(0, -193, 1500));

  ASSERT_EQ(bear.spriteListC.size(), 1u);
  const Sprite& shade = *bear.spriteListC[0];
  EXPECT_FALSE(shade.faceCamera);
  EXPECT_EQ(shade.frameNames, std::vector<std::string>{"shade.tga"});
  EXPECT_EQ(shade.halfWidth, 30.0f);
  EXPECT_EQ(shade.srcBlend, D3DBLEND_SRCALPHA);
  EXPECT_EQ(shade.destBlend, D3DBLEND_INVSRCALPHA);
  // Lying flat: forward is up.
  EXPECT_NEAR(shade.transform.axisZ.y, 1.0f, 1e-3f);
}

TEST_F(BearFixture, WithoutAircraftShakesCountdownTimesThenDrinks) {
  bear.drinkCountdown = 3;
  // act1 lasts 2 s, each of the other clips 1 s.
  const std::vector<std::string> starts = LoopStarts(7.4f);
  EXPECT_EQ(starts, (std::vector<std::string>{"act1", "shake", "shake", "shake", "drink", "shake",
                                              "shake"}));
  EXPECT_GE(bear.drinkCountdown, 2);  // a new 3..5, one loop already counted
  EXPECT_LE(bear.drinkCountdown, 4);
}

TEST_F(BearFixture, CloseAircraftBringsWeavAndStopsTheCountdown) {
  bear.drinkCountdown = 1;
  AddAircraftAt(1600);  // within (1200, 2000)
  const std::vector<std::string> starts = LoopStarts(6.4f);
  EXPECT_EQ(starts, (std::vector<std::string>{"act1", "shake", "Weav", "shake", "Weav", "shake"}));
  EXPECT_EQ(bear.drinkCountdown, 1);  // never counted down while anything flies
}

TEST_F(BearFixture, OnlyTheNewestAircraftCountsAndOnlyWithinItsWindow) {
  struct Case {
    std::vector<float> zs;
    bool weav;
  };
  for (const Case& c : {Case{{1600, 3000}, false}, Case{{3000, 1600}, true}, Case{{1200}, false},
                        Case{{2000}, false}, Case{{1201}, true}}) {
    test::CreatureWorld world;
    Bear b(world.ctx);
    b.Show();
    b.transform.position = {0, -180, 1500};
    b.Create("iceberg1.x");
    b.drinkCountdown = 100;
    for (float z : c.zs) {
      world.aircraft.push_back(std::make_unique<ModelActor>(world.ctx));
      world.aircraft.back()->transform.position = {0, 50, z};
    }
    bool sawWeav = false;
    for (int i = 0; i < 80; ++i) {  // act1 and two loops of shake
      world.TickTimers(kDt);
      b.Update(kDt);
      sawWeav = sawWeav || b.models[0]->ClipName() == "Weav";
    }
    EXPECT_EQ(sawWeav, c.weav) << c.zs.back();
  }
}

TEST_F(BearFixture, FirstAircraftLeavesAfterFortySecondsOfFrameTime) {
  int frames = 0;
  while (w.aircraft.empty() && frames < 2000) {
    Step();
    ++frames;
  }
  ASSERT_EQ(w.aircraft.size(), 1u);
  EXPECT_NEAR(frames * kDt, 40.0f, kDt * 1.01f);
  Actor& a = *w.aircraft[0];
  EXPECT_TRUE(a.transform.enabled);
  EXPECT_EQ(a.transform.position.y, 50.0f);
  EXPECT_EQ(a.transform.position.z, 4000.0f);
  EXPECT_GE(a.transform.position.x, -400.0f);
  EXPECT_LT(a.transform.position.x, 400.0f);
  ASSERT_EQ(a.meshes.size(), 2u);
  const bool plane = dynamic_cast<Plane*>(&a) != nullptr;
  EXPECT_EQ(a.meshes[0].name, plane ? "cessna.x" : "resque.x");
  EXPECT_EQ(a.meshes[1].name, plane ? "ces_prop.x" : "res_prop.x");

  // Nothing more until the next firing.
  for (int i = 0; i < 700; ++i) Step();
  EXPECT_EQ(w.aircraft.size(), 1u);
}

TEST_F(BearFixture, ZeroFrameBeforeTheFirstRunDownCountsAsFired) {
  Step(0.0f);
  EXPECT_EQ(w.aircraft.size(), 1u);
}

TEST_F(BearFixture, PlanesAndHelicoptersAreEquallyLikely) {
  int planes = 0;
  const int launches = 400;
  for (int i = 0; i < launches; ++i) {
    w.timers.aircraftTimer.Start(40, 10000);  // reads as fired
    bear.Update(kDt);
    planes += dynamic_cast<Plane*>(w.aircraft.back().get()) != nullptr;
  }
  ASSERT_EQ(w.aircraft.size(), std::size_t(launches));
  EXPECT_GT(planes, launches * 4 / 10);
  EXPECT_LT(planes, launches * 6 / 10);
}

TEST_F(BearFixture, TurnsThatWouldLookTooFarAwayAreNotTaken) {
  w.timers.tickTimer.Clear();  // no tick: the turn rate keeps its value
  bear.transform.Rotate({0, 1, 0}, 0.49f);
  bear.turnRate = 0.1f;
  const Vec3 before = bear.transform.axisZ;
  bear.Update(0.5f);  // would reach 0.54 rad
  EXPECT_EQ(bear.transform.axisZ, before);
  EXPECT_EQ(bear.turnRate, 0.1f);

  bear.turnRate = -0.1f;  // back toward the camera is fine
  bear.Update(0.5f);
  EXPECT_NEAR(AngleBetween(bear.transform.axisZ, {0, 0, 1}), 0.44f, 1e-3f);
  EXPECT_EQ(bear.turnRate, -0.1f);
}

TEST_F(BearFixture, ZeroStepKeepsHeadingAndShadeSize) {
  Step();
  const Vec3 heading = bear.transform.axisZ;
  const float size = bear.spriteListC[0]->halfWidth;
  w.timers.tickTimer.Clear();
  bear.Update(0.0f);
  EXPECT_EQ(bear.transform.axisZ, heading);
  EXPECT_EQ(bear.spriteListC[0]->halfWidth, size);
}

TEST_F(BearFixture, BobsWithinTenUnitsAndPlacesFloeModelAndShade) {
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 70; ++i) {  // 3.5 s: a full bob
    Step();
    low = std::min(low, bear.transform.position.y);
    high = std::max(high, bear.transform.position.y);
    EXPECT_EQ(bear.transform.position.x, 0.0f);
    EXPECT_EQ(bear.transform.position.z, 1500.0f);
  }
  EXPECT_NEAR(low, -190.0f, 0.1f);
  EXPECT_NEAR(high, -170.0f, 0.1f);

  // The floe is the bear's frame half turned; the model carries the frame as it was.
  const Transform& floe = bear.meshes[0].transform;
  EXPECT_NEAR(Dot(floe.axisZ, Model().Placement().axisZ), std::cos(3.14f), 1e-4f);
  const Sprite& shade = *bear.spriteListC[0];
  EXPECT_EQ(shade.transform.position, bear.shadePosition);
  const Vec3 expected = bear.transform.position + Vec3(0, 1, -9) + bear.transform.axisZ * 5.0f;
  EXPECT_NEAR(Distance(bear.shadePosition, expected), 0.0f, 1e-3f);
}

TEST_F(BearFixture, ShadeReachesItsFullSizeAfterSevenTenthsOfASecond) {
  for (int i = 0; i < 13; ++i) Step();
  EXPECT_NEAR(bear.spriteListC[0]->halfWidth, 95.0f, 1e-3f);
  Step();
  EXPECT_NEAR(bear.spriteListC[0]->halfWidth, 100.0f, 1e-3f);
  for (int i = 0; i < 20; ++i) Step();
  EXPECT_EQ(bear.spriteListC[0]->halfWidth, 100.0f);
  EXPECT_EQ(bear.spriteListC[0]->halfHeight, 100.0f);
  EXPECT_EQ(bear.shadeGrowth, 100.0f);
}

TEST_F(BearFixture, BodyPartsFollowThePlayPosition) {
  auto choice = [this](int part) {
    const int bases[4] = {1, 3, 9, 27};
    return (Model().BodyNumber() / bases[part]) % 3;
  };
  // act1 has 21 frames; at 10 frames per second 1.75 s is frame 17.5 (> 0.8 n).
  for (int i = 0; i < 35; ++i) Step();
  ASSERT_EQ(Model().ClipName(), "act1");
  EXPECT_EQ(choice(1), 2);
  EXPECT_EQ(choice(2), 1);
  EXPECT_EQ(choice(3), 1);
  for (int i = 0; i < 4; ++i) Step();  // frame 19.5: past 0.9 n
  EXPECT_EQ(choice(2), 2);
}

}  // namespace
}  // namespace kv
