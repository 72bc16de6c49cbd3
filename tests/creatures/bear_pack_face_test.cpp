// The default pack's bear as the scene plays it: the faces its body-part schedule selects,
// read by the names the pack gives its body parts and choices. Skipped until the pack has
// been generated into the build.
#include <dirent.h>
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "creatures/bear.h"
#include "creatures/support/creature_world.h"

namespace kv {
namespace {

const std::string kPack = std::string(KELVARA_BUILD_DIR) + "/assets/model/";

struct PackBear : ::testing::Test {
  test::CreatureWorld w;
  std::unique_ptr<Bear> bear;

  void SetUp() override {
    if (!std::ifstream(kPack + "bear_intro.mdl")) GTEST_SKIP() << "no " << kPack << " yet";
    if (DIR* dir = opendir(kPack.c_str())) {
      while (dirent* e = readdir(dir))
        if (e->d_name[0] != '.') w.actors.folder.CopyFrom(kPack + e->d_name, e->d_name);
      closedir(dir);
    }
    bear = std::make_unique<Bear>(w.ctx);
    bear->Show();
    bear->transform.position = {0, -180, 1500};
    bear->Create("iceberg1.x");
  }

  MdlModel& Model() { return *bear->models[0]; }

  // The name of the submodel the bear shows for the body part of that name.
  std::string Shown(const std::string& partName) {
    const ByteView f = Model().Data().Main();
    MdlHeader h{f};
    for (int p = 0; p < h.BodyPartCount(); ++p) {
      MdlBodyPart part = BodyPartAt(f, h, p);
      if (f.Text(part.at, 64) != partName) continue;
      MdlSubmodel sub = SubmodelAt(part, (Model().BodyNumber() / part.Base()) % part.SubmodelCount());
      return f.Text(sub.at, 64);
    }
    ADD_FAILURE() << "no body part " << partName;
    return "";
  }

  // One frame with no aircraft about, so the bear drinks after a few loops of "shake".
  void Step() {
    w.TickTimers(0.04f);
    bear->Update(0.04f);
    w.aircraft.clear();
  }
};

TEST_F(PackBear, YawnBlinkAndDrinkingMouthInTheirWindowsAndARestingFaceOtherwise) {
  std::set<std::string> act1Mouths, act1Eyes, drinkMouths;
  bool drank = false, restedAfterDrinking = false;
  for (int frame = 0; frame < 2500 && !restedAfterDrinking; ++frame) {
    Step();
    const std::string clip = Model().ClipName();
    const float at = Model().Frame() / Model().FrameCount();
    SCOPED_TRACE(clip + " at " + std::to_string(at));
    if (clip == "act1") {
      act1Mouths.insert(Shown("muzzle"));
      act1Eyes.insert(Shown("eyes"));
      if (at > 0.2f && at < 0.3f) {
        EXPECT_EQ(Shown("muzzle"), "open");  // the yawn
      }
      if (at > 0.83f && at < 0.87f) {
        EXPECT_EQ(Shown("eyes"), "closed");  // the blink
      }
    } else if (clip == "drink") {
      drank = true;
      if (at > 0.15f && at < 0.85f) {
        EXPECT_EQ(Shown("muzzle"), "open");
      }
      drinkMouths.insert(Shown("muzzle"));
    } else {
      ASSERT_TRUE(clip == "shake" || clip == "Weav") << clip;
      ASSERT_EQ(Shown("muzzle"), "closed");
      ASSERT_EQ(Shown("eyes"), "open");
      restedAfterDrinking = drank;
    }
  }
  EXPECT_TRUE(restedAfterDrinking);
  EXPECT_EQ(act1Mouths, (std::set<std::string>{"closed", "open"}));
  EXPECT_EQ(act1Eyes, (std::set<std::string>{"closed", "open"}));
  EXPECT_EQ(drinkMouths, (std::set<std::string>{"closed", "open"}));
}

}  // namespace
}  // namespace kv
