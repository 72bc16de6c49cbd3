// SceneApp's life through the framework and the device interface: start-up with
// the nested fullscreen reload, a device loss and reset, frames, and the close.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scene/scene_app.h"
#include "support/fake_platform.h"
#include "support/install_folder.h"
#include "support/test_kinds.h"

namespace kv {
namespace {

// Opens the framework's internals that the tests drive.
class TestApp : public SceneApp {
 public:
  using AppFramework::RenderFrame;
  using SceneApp::SceneApp;
};

struct LifecycleFixture : ::testing::Test {
  InstallFolder folder;
  TestKindLog kinds;
  std::shared_ptr<test::FakePlatformLog> platform = std::make_shared<test::FakePlatformLog>();
  TestApp app{MakeTestKinds(&kinds, true)};
  std::vector<float> progress;

  void SetUp() override {
    ProgramOptions options;
    options.seed = 1;
    app.SetProgramOptions(options);
    app.SetPlatform(test::MakeFakePlatform(platform));
    app.director().onLoadingScreen = [this](float p) { progress.push_back(p); };
    ASSERT_EQ(app.Open(), S_OK);
    ASSERT_EQ(platform->devices.size(), 1u);
  }
  RecordingDevice& Device() { return *platform->Last(); }
  TestKind& Bear() { return static_cast<TestKind&>(*app.director().world().mainActors.front()); }
};

TEST_F(LifecycleFixture, StartUpSetsUpInputTwiceAndReloadsOnceFullscreen) {
  EXPECT_EQ(app.hookCounts().builds, 1);
  EXPECT_EQ(app.hookCounts().inputSetups, 2);  // windowed pass, then fullscreen pass
  EXPECT_EQ(app.hookCounts().fullReloads, 1);
  EXPECT_EQ(app.sceneState(), SceneDirector::kSceneAssembled);
  EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.4f, 0.6f, 0.8f, 1.0f}));
  // Built windowed at the window's size, reloaded at the fullscreen mode's.
  EXPECT_FALSE(app.windowed());
  EXPECT_EQ(Device().PresentParameters().backBufferWidth, 800u);
  EXPECT_FLOAT_EQ(app.director().screenScale().sx, 0.8f);
  EXPECT_EQ(Device().resets, 1);
  EXPECT_TRUE(platform->boxes.empty());
}

TEST_F(LifecycleFixture, LostDeviceSkipsFramesThenResetReloadsEverything) {
  for (int i = 0; i < 5; ++i) ASSERT_EQ(app.RenderFrame(), S_OK);
  const Vec3 bear = Bear().transform.position;
  const int updates = Bear().updates;
  const int sprites = app.director().meshTextures().Count();
  const int presents = Device().presents;
  const std::size_t aircraft = app.director().world().aircraft.size();
  progress.clear();

  // The font picture appears only now: a texture after the reset proves the font was
  // loaded again from its file, not kept from the start.
  ASSERT_EQ(app.director().font().GetTexture(), nullptr);
  const char tga[] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 32, 8};
  folder.Write("textures/font.tga", std::string(tga, sizeof tga) + std::string(16, '\x7F'));

  Device().cooperativeResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
  ASSERT_EQ(app.RenderFrame(), S_OK);
  ASSERT_EQ(app.RenderFrame(), S_OK);
  EXPECT_EQ(Device().presents, presents);  // nothing drawn while lost
  EXPECT_EQ(Bear().updates, updates);
  ASSERT_EQ(app.RenderFrame(), S_OK);  // can be reset now
  EXPECT_EQ(Device().resets, 2);
  EXPECT_EQ(app.hookCounts().fullReloads, 2);
  EXPECT_EQ(app.hookCounts().inputSetups, 3);
  EXPECT_EQ(progress, (std::vector<float>{0.4f, 0.6f, 0.8f, 1.0f}));
  // Actors keep their places and states; their textures are in the pools again.
  EXPECT_EQ(Bear().transform.position, bear);
  EXPECT_EQ(Bear().updates, updates);
  EXPECT_EQ(app.director().world().aircraft.size(), aircraft);
  EXPECT_EQ(app.director().meshTextures().Count(), sprites);
  EXPECT_EQ(app.director().screenTextures().Count(), 2);
  EXPECT_EQ(app.director().lights().Lights().size(), 1u);
  // The font was loaded again after the reset, from the file that appeared meanwhile.
  EXPECT_EQ(app.director().font().FileName(), "font.tga");
  ASSERT_NE(app.director().font().GetTexture(), nullptr);
  EXPECT_EQ(app.director().font().GetTexture()->debugName, "font.tga");

  ASSERT_EQ(app.RenderFrame(), S_OK);
  EXPECT_EQ(Bear().updates, updates + 1);
  EXPECT_EQ(app.director().camera().position, Vec3(0, -140, 1100));
}

TEST_F(LifecycleFixture, FramesDrawTheNoticeAndTheStatisticsOnlyWithCtrlAndF) {
  // Keys held during the update end the program, so the statistics can only show in
  // a draw whose keys went down after the update's poll: drive the draw alone.
  auto textQuads = [&] {
    const std::size_t start = Device().log.size();
    EXPECT_EQ(app.DrawScene(), S_OK);
    return std::count(Device().log.begin() + start, Device().log.end(),
                      std::string("DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 28)"));
  };
  for (int i = 0; i < 25; ++i) ASSERT_EQ(app.RenderFrame(), S_OK);  // 1.25 s: statistics exist
  ASSERT_FALSE(app.frameStatsText().empty());
  const auto plain = textQuads();
  EXPECT_EQ(plain, 2 * static_cast<long>(std::string(KELVARA_NOTICE).size()));
  platform->keysDown = {'F'};
  EXPECT_EQ(textQuads(), plain);
  platform->keysDown = {'F', 0x11};
  EXPECT_EQ(textQuads(), plain + 2 * static_cast<long>(app.frameStatsText().size()));
}

TEST_F(LifecycleFixture, AnyKeyEndsTheProgramInTheUpdate) {
  int ends = 0;
  app.SetEndProcess([&] { ++ends; });
  ASSERT_EQ(app.RenderFrame(), S_OK);
  EXPECT_EQ(ends, 0);
  platform->keysDown = {0x10};  // Shift alone
  ASSERT_EQ(app.RenderFrame(), S_OK);
  EXPECT_EQ(ends, 1);
}

TEST_F(LifecycleFixture, ClosingTearsDownTwiceWithoutHarm) {
  ASSERT_EQ(app.RenderFrame(), S_OK);
  progress.clear();
  app.HandleMessage(WindowMessage::Of(WindowMessage::Kind::Close));
  EXPECT_EQ(app.hookCounts().teardowns, 2);
  EXPECT_EQ(progress, std::vector<float>{0.0f});  // only the first run has a device
  EXPECT_EQ(app.device(), nullptr);
  EXPECT_TRUE(app.director().world().mainActors.empty());
  EXPECT_EQ(app.director().mdlCache(), nullptr);
  EXPECT_TRUE(platform->boxes.empty());
  app.ShutDown();  // and once more, as after a fatal ending
  EXPECT_EQ(app.hookCounts().teardowns, 3);
}

}  // namespace
}  // namespace kv
