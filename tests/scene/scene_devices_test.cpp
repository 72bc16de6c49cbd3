// The scene's life on both real devices under a display: the software device and
// the OpenGL device go through the same start-up, frames and close, and draw
// nearly the same picture of a world of test kinds.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scene/scene_app.h"
#include "support/fake_platform.h"
#include "support/image_compare.h"
#include "support/install_folder.h"
#include "support/test_kinds.h"
#include "support/xvfb.h"

namespace kv {
namespace {

// Runs the program's life once per device choice and compares the two runs. RunOn opens the app,
// draws ten frames, reads the last one back and closes, gathering the results in a DeviceRun whose
// opened flag stays false when no device came up. The test counts that as a failure for the
// software device but as a skip for the OpenGL one. TestApp is there to make RenderFrame callable
// from outside.
class TestApp : public SceneApp {
 public:
  using AppFramework::RenderFrame;
  using SceneApp::SceneApp;
};

struct DeviceRun {
  bool opened = false;
  D3DDEVTYPE type = D3DDEVTYPE_REF;
  std::vector<float> progress;
  testing::Frame frame;
  int teardowns = 0;
};

DeviceRun RunOn(DeviceChoice choice) {
  DeviceRun run;
  // The folder, the kind log and the platform log are declared before the app, so they outlive it.
  InstallFolder folder;
  TestKindLog kinds;
  auto log = std::make_shared<test::FakePlatformLog>();
  TestApp app(MakeTestKinds(&kinds, true));
  ProgramOptions options;
  options.device = choice;
  // Both runs need the same seed, or their pictures could not be compared.
  options.seed = 1;
  options.window = true;
  app.SetProgramOptions(options);
  app.SetPlatform(test::MakeQuietPlatform(log));
  // Has to be set before Open, which already reports the loading steps.
  app.director().onLoadingScreen = [&](float p) { run.progress.push_back(p); };
  if (app.Open() != S_OK || !app.device()) return run;
  run.opened = true;
  run.type = app.device()->Type();
  for (int i = 0; i < 10; ++i) EXPECT_EQ(app.RenderFrame(), S_OK);
  // Read before the close message, which tears the scene down.
  app.device()->ReadFrame(&run.frame.argb, &run.frame.width, &run.frame.height);
  app.HandleMessage(WindowMessage::Of(WindowMessage::Kind::Close));
  run.teardowns = app.hookCounts().teardowns;
  return run;
}

// Averages the absolute difference over the three low bytes of each pixel and ignores alpha. With
// two pixels and a single channel off by 12, the result is 12 / 6 = 2. Both frames must have the
// same size and at least one pixel.
double MeanChannelDifference(const testing::Frame& a, const testing::Frame& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.argb.size(); ++i)
    for (int shift : {0, 8, 16})
      sum += std::abs(int((a.argb[i] >> shift) & 255) - int((b.argb[i] >> shift) & 255));
  return sum / (3.0 * a.argb.size());
}

TEST(SceneDevices, BothDevicesRunTheSameLifeAndPicture) {
  std::string why;
  if (!testing::EnsureXDisplay(&why)) GTEST_SKIP() << why;
  ::unsetenv("SDL_VIDEODRIVER");
  const DeviceRun ref = RunOn(DeviceChoice::Ref);
  ASSERT_TRUE(ref.opened);
  EXPECT_EQ(ref.type, D3DDEVTYPE_REF);
  const DeviceRun hal = RunOn(DeviceChoice::Hal);
  // An app that opened with another device type is skipped as well, since it would compare the
  // software device with itself.
  if (!hal.opened || hal.type != D3DDEVTYPE_HAL) GTEST_SKIP() << "no OpenGL device here";

  for (const DeviceRun* run : {&ref, &hal}) {
    // The first five values come from the start-up, the closing 0 from the teardown.
    EXPECT_EQ(run->progress, (std::vector<float>{0.0f, 0.4f, 0.6f, 0.8f, 1.0f, 0.0f}));
    EXPECT_EQ(run->teardowns, 2);
    ASSERT_GT(run->frame.width, 0u);
  }
  // Fatal, because the comparison indexes the second frame by the length of the first.
  ASSERT_EQ(ref.frame.width, hal.frame.width);
  ASSERT_EQ(ref.frame.height, hal.frame.height);
  // The pictures are written before they are compared, so a failed comparison leaves both to look
  // at.
  std::filesystem::create_directories(std::string(KELVARA_BUILD_DIR) + "/scene-images");
  std::string error;
  testing::WritePngFrame(std::string(KELVARA_BUILD_DIR) + "/scene-images/devices_ref.png",
                         ref.frame, &error);
  testing::WritePngFrame(std::string(KELVARA_BUILD_DIR) + "/scene-images/devices_hal.png",
                         hal.frame, &error);
  // The rasterizers differ in edge pixels only.
  EXPECT_LT(MeanChannelDifference(ref.frame, hal.frame), 2.0);
}

}  // namespace
}  // namespace kv
