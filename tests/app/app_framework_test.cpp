// The framework's lifecycle over fakes: start-up order, the reset path after a device loss,
// skipped frames, the reference fallback, fatal reports and the frame statistics.
#include "app/app_framework.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/error_report.h"
#include "support/fake_platform.h"

namespace kv {
namespace {

using testing::FakePlatform;

// An application that records its hooks and, like the scene, switches to fullscreen from
// its reload while windowed.
class TestApp : public AppFramework {
 public:
  TestApp() {
    windowTitle_ = "Kelvara";
    useDepthBuffer_ = true;
  }
  std::vector<std::string> hooks;
  Result buildResult = S_OK;
  Result buildResultOnHal = S_OK;
  bool switchToFullscreen = true;
  Result reloadResult = S_OK;  // of the fullscreen reloads

  Result InitOnce() override { return Note("InitOnce"); }
  Result BuildScene() override {
    Note("BuildScene");
    if (device() && device()->Type() == D3DDEVTYPE_HAL && Failed(buildResultOnHal))
      return buildResultOnHal;
    return buildResult;
  }
  Result ReloadResources() override {
    Note(windowed() ? "ReloadResources(windowed)" : "ReloadResources");
    if (switchToFullscreen && windowed()) {
      SwitchToFullscreen();  // its result is ignored, as the scene does
      return S_OK;
    }
    return reloadResult;  // of the fullscreen reloads, or of every reload when kept windowed
  }
  Result StepScene() override {
    stepTimes.push_back({sceneTime, elapsedTime});
    return Note("StepScene");
  }
  Result DrawScene() override { return Note("DrawScene"); }
  Result ReleaseResources() override { return Note("ReleaseResources"); }
  Result TearDownScene() override { return Note("TearDownScene"); }
  Result ShutDown() override { return Note("ShutDown"); }

  std::vector<std::pair<float, float>> stepTimes;
  void CoverDisplayFirst() { coverDisplayFirst_ = true; }

  using AppFramework::RenderFrame;

 private:
  Result Note(const char* h) {
    hooks.push_back(h);
    return S_OK;
  }
};

RecordingDevice* Recording(TestApp& app) {
  return static_cast<RecordingDevice*>(app.device());
}

class FrameworkTest : public ::testing::Test {
 protected:
  void Open() {
    app.SetPlatform(platform.Make());
    app.SetScreenSize(800, 600);
    ASSERT_EQ(app.Open(), S_OK);
    app.hooks.clear();
  }
  FakePlatform platform;
  TestApp app;
};

TEST_F(FrameworkTest, OpenCreatesWindowedThenSwitchesToTheChosenFullscreenMode) {
  app.SetPlatform(platform.Make());
  app.SetScreenSize(800, 600);
  ASSERT_EQ(app.Open(), S_OK);
  EXPECT_EQ(app.hooks,
            (std::vector<std::string>{"InitOnce", "BuildScene", "ReloadResources(windowed)",
                                      "ReleaseResources", "ReloadResources"}));
  ASSERT_EQ(platform.d3d->createParams.size(), 1u);
  const D3DPRESENT_PARAMETERS& created = platform.d3d->createParams[0];
  EXPECT_TRUE(created.windowed);
  EXPECT_EQ(created.backBufferWidth, 400u);  // the initial client area
  EXPECT_EQ(created.backBufferHeight, 300u);
  EXPECT_EQ(created.backBufferFormat, D3DFMT_X8R8G8B8);  // the desktop's
  EXPECT_TRUE(created.enableAutoDepthStencil);
  EXPECT_EQ(created.autoDepthStencilFormat, D3DFMT_D16);
  EXPECT_EQ(created.backBufferCount, 1u);

  // The 16-bit 800 x 600 mode wins over the 32-bit one of the same size.
  const D3DPRESENT_PARAMETERS& now = app.presentParameters();
  EXPECT_FALSE(now.windowed);
  EXPECT_EQ(now.backBufferWidth, 800u);
  EXPECT_EQ(now.backBufferHeight, 600u);
  EXPECT_EQ(now.backBufferFormat, D3DFMT_R5G6B5);
  EXPECT_EQ(app.backBufferDesc().width, 800u);
  EXPECT_EQ(Recording(app)->resets, 1);
  EXPECT_TRUE(app.ready());
  EXPECT_TRUE(app.active());
  EXPECT_FALSE(app.windowed());
  EXPECT_EQ(platform.timer->commands.back(), kTimerResume);  // resumed last
  EXPECT_TRUE(platform.boxes->shown.empty());
}

// An application that switches at once has its windowed device cover the display (the
// dummy display is 1024 x 768), so the first picture is seen whole; with --window or in a
// daemon's window the windowed start keeps the window's own client area.
TEST_F(FrameworkTest, CoveringStartCreatesTheWindowedDeviceAtTheDisplaySize) {
  struct Case {
    const char* name;
    bool window, hosted;
    std::uint32_t width, height;
    bool fullscreenWindow;
  };
  const Case cases[] = {{"run", false, false, 1024, 768, true},
                        {"--window", true, false, 400, 300, false},
                        {"hosted", false, true, 400, 300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fakes;
    TestApp covering;
    covering.CoverDisplayFirst();
    ProgramOptions options;
    options.window = c.window;
    covering.SetProgramOptions(options);
    AppPlatform made = fakes.Make();
    made.hosted = c.hosted;
    covering.SetPlatform(std::move(made));
    covering.SetScreenSize(800, 600);
    ASSERT_EQ(covering.Open(), S_OK);
    ASSERT_EQ(fakes.d3d->createParams.size(), 1u);
    const D3DPRESENT_PARAMETERS& created = fakes.d3d->createParams[0];
    EXPECT_TRUE(created.windowed);
    EXPECT_EQ(created.backBufferWidth, c.width);
    EXPECT_EQ(created.backBufferHeight, c.height);
    EXPECT_EQ(covering.mainWindow()->Fullscreen(), c.fullscreenWindow);
    // The switch that follows is the usual one.
    EXPECT_EQ(Recording(covering)->resets, 1);
    EXPECT_EQ(covering.presentParameters().backBufferWidth, c.hosted ? 400u : 800u);
  }
}

TEST_F(FrameworkTest, LostDeviceSkipsFramesThenResetsAndReloads) {
  Open();
  RecordingDevice* device = Recording(app);
  device->cooperativeResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
  platform.timer->now += 0.5;

  EXPECT_EQ(app.RenderFrame(), S_OK);  // lost: nothing happens
  EXPECT_EQ(app.RenderFrame(), S_OK);
  EXPECT_TRUE(app.hooks.empty());
  EXPECT_EQ(device->presents, 0);

  EXPECT_EQ(app.RenderFrame(), S_OK);  // can be reset: reset and reload, no frame yet
  EXPECT_EQ(app.hooks, (std::vector<std::string>{"ReleaseResources", "ReloadResources"}));
  EXPECT_EQ(device->resets, 2);
  EXPECT_EQ(device->presents, 0);

  app.hooks.clear();
  EXPECT_EQ(app.RenderFrame(), S_OK);  // back to normal
  EXPECT_EQ(app.hooks, (std::vector<std::string>{"StepScene", "DrawScene"}));
  EXPECT_EQ(device->presents, 1);
  ASSERT_EQ(app.stepTimes.size(), 1u);
  EXPECT_FLOAT_EQ(app.stepTimes[0].second, 0.5f);
}

TEST_F(FrameworkTest, FailedReloadAfterResetClosesTheWindowFromTheLoop) {
  Open();
  Recording(app)->cooperativeResults = {D3DERR_DEVICENOTRESET};
  app.reloadResult = E_OUTOFMEMORY;
  EXPECT_EQ(app.RenderFrame(), E_OUTOFMEMORY);
  // RunLoop meets the same failure on its first frame and closes the window.
  Recording(app)->cooperativeResults = {D3DERR_DEVICENOTRESET};
  app.hooks.clear();
  EXPECT_EQ(app.RunLoop(), 0);
  EXPECT_EQ(app.hooks, (std::vector<std::string>{"ReleaseResources", "ReloadResources",
                                                 "ReleaseResources", "TearDownScene", "ShutDown"}));
  EXPECT_EQ(app.mainWindow(), nullptr);
}

TEST_F(FrameworkTest, FrameWithZeroElapsedTimeIsSkippedEntirely) {
  Open();
  RecordingDevice* device = Recording(app);
  EXPECT_EQ(app.RenderFrame(), S_OK);  // the clock has not moved since the resume
  EXPECT_TRUE(app.hooks.empty());
  EXPECT_EQ(device->presents, 0);
  EXPECT_EQ(device->clears, 0);
  platform.timer->now += 0.02;
  EXPECT_EQ(app.RenderFrame(), S_OK);
  EXPECT_EQ(device->presents, 1);
}

TEST_F(FrameworkTest, FirstFrameWritesTheStatisticsText) {
  Open();
  platform.timer->now += 0.016;
  ASSERT_EQ(app.RenderFrame(), S_OK);
  // The last update starts at 0, so the first frame already writes: about 0.01 fps.
  EXPECT_EQ(app.frameStatsText(), "0.01 fps (800x600x32) (D16)");
}

TEST_F(FrameworkTest, HardwareFailureWarnsOnceAndStartsOnTheReferenceDevice) {
  platform.d3dTemplate->hal.createResult = E_OUTOFMEMORY;
  Open();
  ASSERT_EQ(platform.boxes->shown.size(), 1u);
  EXPECT_EQ(platform.boxes->shown[0].caption, "Kelvara");
  EXPECT_EQ(platform.boxes->shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(platform.boxes->shown[0].text, ErrorMessageText(E_OUTOFMEMORY, kSeveritySwitchToRef));
  EXPECT_EQ(platform.d3d->createdTypes, (std::vector<D3DDEVTYPE>{D3DDEVTYPE_HAL, D3DDEVTYPE_REF}));
  EXPECT_EQ(app.device()->Type(), D3DDEVTYPE_REF);
  EXPECT_FALSE(app.presentParameters().windowed);
}

TEST_F(FrameworkTest, FailingBuildOnHardwareTearsDownAndRetriesOnReference) {
  app.buildResultOnHal = E_FAIL;
  app.SetPlatform(platform.Make());
  ASSERT_EQ(app.Open(), S_OK);
  EXPECT_EQ(app.hooks,
            (std::vector<std::string>{"InitOnce", "BuildScene", "ReleaseResources", "TearDownScene",
                                      "BuildScene", "ReloadResources(windowed)", "ReleaseResources",
                                      "ReloadResources"}));
  EXPECT_EQ(app.device()->Type(), D3DDEVTYPE_REF);
  ASSERT_EQ(platform.boxes->shown.size(), 1u);
  EXPECT_NE(platform.boxes->shown[0].text.find("Generic application error."), std::string::npos);
}

TEST_F(FrameworkTest, FatalStartFailureReportsAndShutsDown) {
  app.buildResult = E_FAIL;  // fails on both devices
  app.SetPlatform(platform.Make());
  EXPECT_EQ(app.Open(), E_FAIL);
  ASSERT_EQ(platform.boxes->shown.size(), 2u);  // the warning, then the fatal box
  EXPECT_EQ(platform.boxes->shown[1].icon, MessageIcon::Error);
  EXPECT_EQ(platform.boxes->shown[1].text, ErrorMessageText(E_FAIL, kSeverityFatal));
  // The fatal report closed the window: the device is gone and ShutDown ran.
  EXPECT_EQ(app.hooks.back(), "ShutDown");
  EXPECT_EQ(app.mainWindow(), nullptr);
  EXPECT_EQ(app.device(), nullptr);
  EXPECT_EQ(app.RunLoop(), 0);
}

TEST_F(FrameworkTest, InADaemonsWindowAFatalReportEndsWithStatusOne) {
  app.buildResult = E_FAIL;
  AppPlatform hosted = platform.Make();
  hosted.hosted = true;
  app.SetPlatform(std::move(hosted));
  EXPECT_EQ(app.Open(), E_FAIL);
  ASSERT_FALSE(platform.boxes->shown.empty());
  EXPECT_EQ(platform.boxes->shown.back().icon, MessageIcon::Error);
  EXPECT_EQ(app.RunLoop(), 1);  // the daemon logs an error, not a module it stopped
}

TEST_F(FrameworkTest, Direct3DCreationFailureBeforeTheWindowSendsNoClose) {
  AppPlatform p = platform.Make();
  p.createDirect3D = []() { return std::unique_ptr<Direct3D>(); };
  app.SetPlatform(p);
  EXPECT_EQ(app.Open(), ErrDirect3DCreate);
  ASSERT_EQ(platform.boxes->shown.size(), 1u);
  EXPECT_EQ(platform.boxes->shown[0].text, ErrorMessageText(ErrDirect3DCreate, kSeverityFatal));
  EXPECT_TRUE(app.hooks.empty());  // no close, so no StopDevice and no ShutDown
}

TEST_F(FrameworkTest, CloseStopsTheDeviceAndEndsTheLoop) {
  Open();
  EXPECT_EQ(app.HandleMessage(WindowMessage::Of(WindowMessage::Kind::Close)), 0);
  EXPECT_EQ(app.hooks, (std::vector<std::string>{"ReleaseResources", "TearDownScene", "ShutDown"}));
  EXPECT_EQ(app.device(), nullptr);
  EXPECT_FALSE(app.ready());
  EXPECT_EQ(app.RunLoop(), 0);
}

TEST_F(FrameworkTest, RunLoopEndsAfterTheRequestedFrames) {
  ProgramOptions options;
  options.frames = 3;
  app.SetProgramOptions(options);
  AppPlatform p = platform.Make();
  auto timer = platform.timer;
  p.frameStarted = [timer]() { timer->now += 0.01; };
  app.SetPlatform(p);
  ASSERT_EQ(app.Open(), S_OK);
  EXPECT_EQ(app.RunLoop(), 0);
  EXPECT_EQ(app.framesPresented(), 3u);
  EXPECT_EQ(app.hooks.back(), "ShutDown");
}

TEST_F(FrameworkTest, WindowMessages) {
  Open();
  using Kind = WindowMessage::Kind;
  WindowMessage size = WindowMessage::Of(Kind::Size);
  size.minimised = true;
  app.HandleMessage(size);
  EXPECT_FALSE(app.active());
  size.minimised = false;
  app.HandleMessage(size);
  EXPECT_TRUE(app.active());
  // Fullscreen and ready: the cursor image goes and the message is handled.
  EXPECT_EQ(app.HandleMessage(WindowMessage::Of(Kind::SetCursor)), 1);
  // A resize loop freezes and resumes the timer; fullscreen needs no reset.
  platform.timer->commands.clear();
  app.HandleMessage(WindowMessage::Of(Kind::EnterSizeMove));
  app.HandleMessage(WindowMessage::Of(Kind::ExitSizeMove));
  EXPECT_EQ(platform.timer->commands, (std::vector<TimerCommand>{kTimerFreeze, kTimerResume}));
  EXPECT_EQ(Recording(app)->resets, 1);
}

TEST_F(FrameworkTest, WindowedResizeResetsTheDeviceToTheNewClientSize) {
  app.switchToFullscreen = false;  // stays windowed
  Open();
  ASSERT_TRUE(app.windowed());
  app.mainWindow()->Place(WindowRect{10, 10, 640, 360});
  app.HandleMessage(WindowMessage::Of(WindowMessage::Kind::ExitSizeMove));
  EXPECT_EQ(app.backBufferDesc().width, 640u);
  EXPECT_EQ(app.backBufferDesc().height, 360u);
  EXPECT_EQ(Recording(app)->resets, 1);
  EXPECT_TRUE(app.ready());
  app.HandleMessage(WindowMessage::Of(WindowMessage::Kind::ExitSizeMove));  // same size
  EXPECT_EQ(Recording(app)->resets, 1);

  // A reset that fails is fatal: the box, then the window closes.
  app.reloadResult = E_FAIL;
  app.mainWindow()->Place(WindowRect{10, 10, 500, 400});
  app.HandleMessage(WindowMessage::Of(WindowMessage::Kind::ExitSizeMove));
  ASSERT_EQ(platform.boxes->shown.size(), 1u);
  EXPECT_EQ(platform.boxes->shown[0].text, ErrorMessageText(ErrDeviceReset, kSeverityFatal));
  EXPECT_EQ(app.mainWindow(), nullptr);
}

TEST_F(FrameworkTest, NestedPauseFreezesOnceAndResumesAtZero) {
  Open();
  platform.timer->commands.clear();
  app.SetPaused(true);
  app.SetPaused(true);
  EXPECT_FALSE(app.ready());
  app.SetPaused(false);
  EXPECT_FALSE(app.ready());
  app.SetPaused(false);
  EXPECT_TRUE(app.ready());
  EXPECT_EQ(platform.timer->commands, (std::vector<TimerCommand>{kTimerFreeze, kTimerResume}));
}

}  // namespace
}  // namespace kv
