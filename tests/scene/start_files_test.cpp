// The start's list of files prepared ahead against what a start on the default pack loads:
// every load the start makes was prepared ahead with the same parameters, and nothing is
// prepared that the start does not load. A renamed or added asset shows here by name.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/scoped_directory.h"
#include "platform/d3dx/prepared_assets.h"
#include "scene/scene_app.h"
#include "scene/scene_kinds.h"
#include "support/fake_platform.h"

namespace kv {
namespace {

std::string Lines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& l : lines) all += "\n  " + l;
  return all;
}

TEST(StartFiles, AStartOnTheDefaultPackLoadsExactlyWhatWasPreparedAhead) {
  ScopedDirectory pack(KELVARA_BUILD_DIR "/assets");
  ASSERT_TRUE(pack.Entered()) << "the default pack is built into " KELVARA_BUILD_DIR "/assets";
  auto log = std::make_shared<test::FakePlatformLog>();
  SceneApp app(DefaultSceneKinds());
  ProgramOptions options;
  options.seed = 1;
  app.SetProgramOptions(options);
  app.SetPlatform(test::MakeFakePlatform(log));
  ASSERT_EQ(app.Open(), S_OK);
  EXPECT_FALSE(PreparedAssets::Shared().IsOpen());  // the start's store ends with the start
  const PreparedAssets::Coverage coverage = PreparedAssets::Shared().LastCoverage();
  EXPECT_TRUE(coverage.notAhead.empty())
      << "loaded by the start but not in start_files.cpp:" << Lines(coverage.notAhead);
  EXPECT_TRUE(coverage.unused.empty())
      << "in start_files.cpp but not loaded by the start:" << Lines(coverage.unused);
  app.HandleMessage(WindowMessage::Of(WindowMessage::Kind::Close));
}

}  // namespace
}  // namespace kv
