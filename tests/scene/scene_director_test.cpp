// The scene director: build, reload, update order with the time cap, the camera
// director, the draw order and the teardown, on a recording device.
#include "scene/scene_director.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "assets/fatal_error.h"
#include "platform/recording_device.h"
#include "scene/draw_recipes.h"
#include "support/install_folder.h"
#include "support/table_calls.h"
#include "support/test_kinds.h"

namespace kv {
namespace {

// Drives a SceneDirector filled with test kinds by hand and judges it by the device log, the
// reported progress and its own state. Start makes the three set-up calls in order: InitOnce,
// BuildScene, then ReloadResources, after which the scene counts as assembled and StepScene does
// its work. Many checks note the log's length before a call and then look at the entries from
// there on, which marks off what that one call sent.
struct DirectorFixture : ::testing::Test {
  InstallFolder folder;
  // Must stand before the director: members are built in this order, and the kinds made for the
  // director are given a pointer to this log.
  TestKindLog kindLog;
  SceneDirector director{MakeTestKinds(&kindLog, true)};
  RecordingDevice device;  // 800 x 600
  std::vector<float> progress;

  DirectorFixture() {
    director.onLoadingScreen = [this](float p) { progress.push_back(p); };
  }

  void Start() {
    director.InitOnce();
    director.BuildScene(&device, device.PresentParameters(), 1, 255);
    director.ReloadResources(&device, device.PresentParameters(), device.BackBufferDesc(), 1);
  }
  // The cast holds because the director's actors come from MakeTestKinds. The list must not be
  // empty, so call this after Start.
  TestKind& Bear() { return static_cast<TestKind&>(*director.world().mainActors.front()); }

  // Counts log entries that start with prefix, from index from to the end of the log. A search
  // limited to position 0 serves as the starts-with test.
  std::size_t Count(const std::string& prefix, std::size_t from = 0) const {
    return std::count_if(device.log.begin() + from, device.log.end(),
                         [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
  }
};

TEST_F(DirectorFixture, StartShowsProgressAssemblesAndSetsUpTheDevice) {
  Start();
  EXPECT_EQ(progress, (std::vector<float>{0.0f, 0.4f, 0.6f, 0.8f, 1.0f}));
  EXPECT_EQ(director.sceneState(), SceneDirector::kSceneAssembled);
  EXPECT_FALSE(director.firstAssembly());
  EXPECT_EQ(director.noticeText(), KELVARA_NOTICE);
  EXPECT_EQ(director.pictureName(), "intro.jpg");
  EXPECT_FLOAT_EQ(director.screenScale().sx, 0.8f);
  // Start passes a brightness of 255, and 255 * 255 = 65025.
  EXPECT_EQ(device.GammaRamp().red[255], 65025);
  ASSERT_FALSE(director.world().mainActors.empty());
  EXPECT_EQ(director.world().aircraft.size(), 1u);
  ASSERT_NE(director.mdlCache(), nullptr);
  ASSERT_NE(director.meshCache(), nullptr);

  // The render setup, in its order, right after projection and material.
  const auto setup =
      std::find(device.log.begin(), device.log.end(), "SetTransform(D3DTS_PROJECTION)");
  ASSERT_NE(setup, device.log.end());
  // Compared as one unbroken run, so a further call slipped in between would fail as well as a
  // wrong order.
  const std::vector<std::string> expected = testing::Calls({
      {"SetTransform(D3DTS_PROJECTION)", "SetMaterial(1, 1, 1, 1)"},
      testing::TableCalls(kSceneSetupStates),
      {"SetLight(0, type 3)", "LightEnable(0, 1)", "SetRenderState(D3DRS_AMBIENT, 4282532418)"},
  });
  // Makes sure that enough entries follow, as the copy below would otherwise run past the end of
  // the log.
  ASSERT_GE(device.log.end() - setup, std::ptrdiff_t(expected.size()));
  EXPECT_EQ(std::vector<std::string>(setup, setup + expected.size()), expected);
  const DeviceState& s = device.State();
  EXPECT_EQ(s.RenderStateFloat(D3DRS_FOGSTART), 1000.0f);  // the table holds their bits
  EXPECT_EQ(s.RenderStateFloat(D3DRS_FOGEND), 8000.0f);
  EXPECT_EQ(s.material.diffuse.r, 1.0f);
  EXPECT_GT(s.projection.m[0][0], 0.0f);
  // This element is the cotangent of half the vertical view angle: half of 45 degrees is pi / 8,
  // which gives about 2.414.
  EXPECT_NEAR(s.projection.m[1][1], 1.0f / std::tan(3.14159265f / 8), 1e-4f);
  // The lights file's one light and its ambient level.
  ASSERT_EQ(director.lights().Lights().size(), 1u);
  EXPECT_TRUE(s.lightEnabled.at(0));
  // In hex this is 0xFF424242, a dark grey with 66 in each colour channel.
  EXPECT_EQ(s.Rs(D3DRS_AMBIENT), 4282532418u);
}

TEST_F(DirectorFixture, ResetReloadsEverythingAndActorsKeepTheirState) {
  Start();
  float dt = 0.05f;
  for (int i = 0; i < 10; ++i) {
    // StepScene can change the time it is given, so the value is set again for each step.
    dt = 0.05f;
    // The empty braces leave both input callbacks unset, which StepScene has to accept.
    director.StepScene(&dt, {});
  }
  // Position, update count and pool sizes are noted now so they can be compared after the device
  // was reset and the resources reloaded.
  const Vec3 bear = Bear().transform.position;
  const int updates = Bear().updates;
  const int spritesInPool = director.meshTextures().Count();
  ASSERT_GT(spritesInPool, 0);
  const std::size_t aircraft = director.world().aircraft.size();
  progress.clear();

  director.DrawScene(&device, "", false);  // the sprites' texture name is now the last bound
  // Makes sure that a name is remembered at this point, or finding it empty after the reload would
  // prove nothing.
  ASSERT_FALSE(director.context().currentTexture->Get().empty());
  device.Reset(device.PresentParameters());  // the device forgot every state
  director.ReloadResources(&device, device.PresentParameters(), device.BackBufferDesc(), 1);
  // The 0.0 seen in a full start belongs to the earlier set-up calls; a reload by itself begins at
  // 0.4.
  EXPECT_EQ(progress, (std::vector<float>{0.4f, 0.6f, 0.8f, 1.0f}));
  // The first sprite drawn after the reload binds its texture again.
  EXPECT_TRUE(director.context().currentTexture->Get().empty());
  // Marks the start of the new frame, so binds from before the reload cannot satisfy the searches.
  const std::size_t before = device.log.size();
  director.DrawScene(&device, "", false);
  const auto firstSpriteBind =
      std::find_if(device.log.begin() + before, device.log.end(),
                   [](const std::string& l) { return l.rfind("SetTexture(0, ", 0) == 0; });
  const auto firstSpriteDraw = std::find(device.log.begin() + before, device.log.end(),
                                         "DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 24)");
  ASSERT_NE(firstSpriteDraw, device.log.end());
  // A bind that never came would leave its iterator at the end of the log, which is not before the
  // draw, so that fails here too.
  EXPECT_LT(firstSpriteBind, firstSpriteDraw);
  // The reload must not rebuild or step the actors, so the bear has the same position and update
  // count as before.
  EXPECT_EQ(Bear().transform.position, bear);
  EXPECT_EQ(Bear().updates, updates);
  EXPECT_EQ(director.world().aircraft.size(), aircraft);
  // Sprite textures and both loading pictures are in the pools again.
  EXPECT_EQ(director.meshTextures().Count(), spritesInPool);
  EXPECT_EQ(director.screenTextures().Count(), 2);
  EXPECT_EQ(device.State().Rs(D3DRS_AMBIENT), 4282532418u);
  EXPECT_EQ(director.lights().Lights().size(), 1u);
}

TEST_F(DirectorFixture, LongFrameIsCappedAndTheCameraStaysPinned) {
  Start();
  std::vector<std::string> order;
  SceneDirector::InputSteps input;
  input.readMouse = [&] { order.push_back("mouse"); };
  // Records the aircraft timer at the moment of the call. The value expected below is already 0.05
  // lower, which proves that the timers advance before the activity check.
  input.activityCheck = [&] {
    order.push_back("activity " + std::to_string(director.timers().aircraftTimer.remaining));
  };
  const float before = director.timers().aircraftTimer.remaining;
  // Later counts are compared with these, so the test does not depend on how many updates came
  // before.
  const std::vector<int> before_updates = [&] {
    std::vector<int> u;
    for (auto& a : director.world().mainActors) u.push_back(static_cast<TestKind&>(*a).updates);
    return u;
  }();

  float elapsed = 0.3f;
  director.StepScene(&elapsed, input);
  // The cap is written back to the caller's variable, so the caller goes on with 0.05 and not 0.3.
  EXPECT_FLOAT_EQ(elapsed, 0.05f);
  EXPECT_EQ(order,
            (std::vector<std::string>{"mouse", "activity " + std::to_string(before - 0.05f)}));
  for (std::size_t i = 0; i < director.world().mainActors.size(); ++i) {
    auto& kind = static_cast<TestKind&>(*director.world().mainActors[i]);
    EXPECT_EQ(kind.updates, before_updates[i] + 1);
  }
  auto& plane = static_cast<TestKind&>(*director.world().aircraft[0]);
  // The aircraft must move by the capped time; the raw 0.3 would carry it six times as far.
  EXPECT_FLOAT_EQ(plane.movedBy, 0.05f);
  EXPECT_TRUE(director.timers().tickTimer.Fired());  // 0.04 s period: restarted
  // One capped step off the start values: 40 - 0.05 here and 2 - 0.05 for the floes.
  EXPECT_FLOAT_EQ(director.timers().aircraftTimer.remaining, 39.95f);
  EXPECT_FLOAT_EQ(director.timers().floeTimer.remaining, 1.95f);

  // The bear drifts on its own; each update pins it back and the camera with it.
  for (int i = 0; i < 40; ++i) {
    elapsed = 0.3f;
    director.StepScene(&elapsed, input);
    EXPECT_EQ(director.camera().position, Vec3(0, -140, 1100));
  }
  // Pinned before its update each frame, so its own drift never adds up.
  EXPECT_FLOAT_EQ(Bear().transform.position.x, 40 * 0.05f);
  EXPECT_FLOAT_EQ(Bear().transform.position.z, 1500 - 25 * 0.05f);
  EXPECT_NE(Bear().transform.position.y, -180.0f);  // y is the bear's own
  EXPECT_TRUE(Bear().transform.enabled);
  // The camera at (0, -140, 1100) looks at the point (0, -130, 1500), and the difference is (0,
  // 10, 400).
  const Vec3 look = Normalize(Vec3(0, 10, 400));
  EXPECT_NEAR(director.camera().axisZ.x, look.x, 1e-3f);
  EXPECT_NEAR(director.camera().axisZ.y, look.y, 1e-3f);
  EXPECT_NEAR(director.camera().axisZ.z, look.z, 1e-3f);
}

TEST_F(DirectorFixture, NothingIsUpdatedBeforeTheSceneIsAssembled) {
  bool mouse = false;
  SceneDirector::InputSteps input;
  input.readMouse = [&] { mouse = true; };
  float elapsed = 0.3f;
  director.StepScene(&elapsed, input);
  EXPECT_FALSE(mouse);
  // The time is still 0.3, so the call returned before it even applied the cap.
  EXPECT_FLOAT_EQ(elapsed, 0.3f);
}

TEST_F(DirectorFixture, DrawOrderAndTexts) {
  Start();
  const std::size_t start = device.log.size();
  director.DrawScene(&device, "60.00 fps (800x600x32)", false);
  std::vector<std::string> frame(device.log.begin() + start, device.log.end());
  // Fatal, because fixed positions are read next.
  ASSERT_GE(frame.size(), 12u);
  // The flags 0x3 are the colour target and the depth buffer together.
  EXPECT_EQ(frame[0], "Clear(0x3, 0x999999FF, 1)");
  EXPECT_EQ(frame[1], "BeginScene");
  EXPECT_EQ(frame[2], "SetTransform(D3DTS_VIEW)");
  const std::vector<std::string> opening = testing::TableCalls(kFrameStates);
  const std::vector<std::string> closing =
      testing::Calls({testing::TableCalls(kFrameRestore), {"EndScene"}});
  // The frame has to be long enough for the opening and closing runs, or the ranges below would
  // reach outside it.
  ASSERT_GE(frame.size(), 3 + opening.size() + closing.size());
  EXPECT_EQ(std::vector<std::string>(frame.begin() + 3, frame.begin() + 3 + opening.size()),
            opening);
  EXPECT_EQ(std::vector<std::string>(frame.end() - closing.size(), frame.end()), closing);
  // The sprite pass sits between the sprite pass's table and the text pass's.
  const std::vector<std::string> spritePass = testing::TableCalls(kSpritePassStates);
  const std::vector<std::string> textPass = testing::TableCalls(kTextPassStates);
  // Finds the table as an unbroken run of calls. The text pass is then searched for from behind
  // this point, so finding it also proves the order.
  const auto first = std::search(frame.begin(), frame.end(), spritePass.begin(), spritePass.end());
  ASSERT_NE(first, frame.end());
  const auto second = std::search(first + 1, frame.end(), textPass.begin(), textPass.end());
  ASSERT_NE(second, frame.end());
  // The two kinds of quad are told apart by vertex size: 24 bytes in the sprite pass, 28 in the
  // text.
  EXPECT_GT(std::count(first, second, "DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 24)"), 0);
  // Has to be counted before the second draw, because Count runs to the end of the log.
  const std::size_t quiet = Count("DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 28)", start);

  const std::size_t statsStart = device.log.size();
  director.DrawScene(&device, "60.00 fps (800x600x32)", true);
  const std::size_t withStats = Count("DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, 28)", statsStart);
  // The statistics line adds one run and its shadow: one quad per character each.
  EXPECT_EQ(withStats, quiet + 2 * std::string("60.00 fps (800x600x32)").size());
  EXPECT_EQ(Count("Present", statsStart), 0u);  // the framework presents
}

TEST_F(DirectorFixture, TearDownTwiceIsHarmless) {
  Start();
  progress.clear();
  director.TearDownScene(&device);
  // The teardown reports a single 0, which puts the loading screen back at its start.
  EXPECT_EQ(progress, std::vector<float>{0.0f});
  EXPECT_TRUE(director.world().mainActors.empty());
  EXPECT_TRUE(director.world().aircraft.empty());
  EXPECT_EQ(director.mdlCache(), nullptr);
  EXPECT_EQ(director.meshCache(), nullptr);
  EXPECT_EQ(director.modelTextures().Count() + director.meshTextures().Count(), 0);
  EXPECT_EQ(director.font().GetTexture(), nullptr);
  // The length is noted so that the second teardown can be shown to send nothing to the device.
  const std::size_t logged = device.log.size();
  director.TearDownScene(nullptr);  // the device is gone by the second run
  // Still the one entry from the first run: the second reports no progress.
  EXPECT_EQ(progress, std::vector<float>{0.0f});
  EXPECT_EQ(device.log.size(), logged);
  EXPECT_EQ(director.screenTextures().Count(), 0);
  // Updating and drawing after the teardown find an empty world.
  float elapsed = 0.05f;
  director.StepScene(&elapsed, {});
  director.DrawScene(&device, "", false);
}

TEST(DirectorLights, MissingLightsFileEndsTheProgram) {
  InstallFolder folder(/*withLights=*/false);
  TestKindLog log;
  SceneDirector director{MakeTestKinds(&log)};
  RecordingDevice device;
  director.InitOnce();
  // Building works without the lights file; the error comes from the reload, which is why that
  // call alone is in the try block.
  director.BuildScene(&device, device.PresentParameters(), 1, 255);
  try {
    director.ReloadResources(&device, device.PresentParameters(), device.BackBufferDesc(), 1);
    FAIL() << "no FatalError";
  } catch (const FatalError& e) {
    // The error carries its exit code, caption, text and way of showing, and each is checked here.
    EXPECT_EQ(e.code(), 1);
    EXPECT_EQ(e.caption(), "Error");
    EXPECT_EQ(e.text(), "lights file not found");
    EXPECT_EQ(e.show(), FatalError::Show::MessageBox);
  }
}

TEST(NoticeLine, StaysOnScreenAtEveryAspect) {
  // 4:3 and taller keep the line where it always was; wider screens lift it above the edge.
  struct Case { std::uint32_t width, height; float top; };
  // The limit is the screen height in layout units less 30, but no more than 720. At 1920 x 1080
  // the scale is 1.92, so 1080 / 1.92 - 30 = 532.5; at 1280 x 1024 the sum gives 770 and the 720
  // holds.
  for (const Case& c : {Case{800, 600, 720.0f}, Case{1024, 768, 720.0f}, Case{1280, 1024, 720.0f},
                        Case{1920, 1080, 532.5f}, Case{1920, 1200, 595.0f}, Case{0, 0, 720.0f}}) {
    const float top = NoticeTop(c.width, c.height);
    EXPECT_FLOAT_EQ(top, c.top) << c.width << "x" << c.height;
    // Without a width there is no scale to check the lower edge with.
    if (c.width == 0) continue;
    const ScreenScale s = ScreenScale::FromWidth(c.width);
    // Allows 25 units for the line's height: at 1920 x 1080, (532.5 + 25) * 1.92 = 1070.4, inside
    // the 1080 pixels.
    EXPECT_LE((top + 25.0f) * s.sy, static_cast<float>(c.height)) << c.width << "x" << c.height;
  }
}

TEST(GammaRamp, EntriesAreIndexTimesBrightnessLowByte) {
  EXPECT_EQ(GammaRampFor(0).red[255], 0);
  // The largest entry possible, and still within the 16 bits of a ramp entry.
  EXPECT_EQ(GammaRampFor(255).red[255], 65025);
  EXPECT_EQ(GammaRampFor(255).blue[1], 255);
  EXPECT_EQ(GammaRampFor(0x1FF).green[255], 65025);  // only the low 8 bits count
  // Plain multiplication with no rounding or scaling: 10 * 128 = 1280.
  EXPECT_EQ(GammaRampFor(128).red[10], 1280);
}

}  // namespace
}  // namespace kv
