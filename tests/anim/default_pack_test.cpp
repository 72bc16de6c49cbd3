// The default asset pack's creatures: the bear and the gull load with all their files and
// play and draw every clip. Skipped until the pack has been generated into the build.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

#include "anim/support/model_fixture.h"
#include "assets/current_texture_name.h"

namespace kv {
namespace {

using namespace kv::test;

const std::string kPack = std::string(KELVARA_BUILD_DIR) + "/assets/model/";

class MdlDefaultPackTest : public ::testing::TestWithParam<const char*> {};

TEST_P(MdlDefaultPackTest, LoadsAndPlaysEveryClip) {
  const std::string name = GetParam();
  if (!std::ifstream(kPack + name)) GTEST_SKIP() << "no " << kPack << name << " yet";
  ModelWorld world;
  const std::string stem = name.substr(0, name.size() - 4);
  if (DIR* dir = opendir(kPack.c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string file = e->d_name;
      if (file.rfind(stem, 0) == 0 && file.size() > 4 && file.substr(file.size() - 4) == ".mdl") {
        world.folder.CopyFrom(kPack + file, file);
      }
    }
    closedir(dir);
  }
  ScopedDirectory root(world.folder.Root());
  MdlModel model(world.Context(), name, 0, 0, 0);
  ModelDrawScratch scratch;
  CurrentTextureName current;
  const ByteView main = model.Data().Main();
  MdlHeader h{main};
  ASSERT_GT(model.ClipCount(), 0);
  EXPECT_EQ(model.FindClip("idle") < model.ClipCount() ? model.ClipName() : "idle", "idle");
  for (int clip = 0; clip < model.ClipCount(); ++clip) {
    const MdlSequence seq = SequenceAt(main, h, clip);
    model.PlayClip(seq.Name());
    ASSERT_EQ(model.SequenceIndex(), clip) << seq.Name();
    int wraps = 0, triangles = 0;
    const int steps =
        seq.Fps() > 0 ? static_cast<int>(seq.FrameCount() / seq.Fps() / 0.04f) + 2 : 3;
    for (int step = 0; step < steps; ++step) {
      model.StepAnimation(0.04f);
      model.UpdateModel(0.04f);
      wraps += model.Wrapped() ? 1 : 0;
      world.device.draws.clear();
      model.DrawModel(&world.device, world.textures, current, scratch);
      for (const auto& draw : world.device.draws) {
        triangles += static_cast<int>(draw.call.primitiveCount);
        for (std::size_t v = 0; v + 24 <= draw.vertices.size(); v += 24) {
          float xyz[3];
          std::memcpy(xyz, &draw.vertices[v], 12);
          ASSERT_TRUE(std::isfinite(xyz[0]) && std::isfinite(xyz[1]) && std::isfinite(xyz[2]));
        }
      }
    }
    EXPECT_GT(triangles, 0) << seq.Name();
    if (seq.FrameCount() > 1 && seq.Fps() > 0) {
      EXPECT_GE(wraps, 1) << seq.Name();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Pack, MdlDefaultPackTest, ::testing::Values("bear_intro.mdl", "gull1.mdl"),
                         [](const auto& info) {
                           std::string n = info.param;
                           return n.substr(0, n.size() - 4);
                         });

}  // namespace
}  // namespace kv
