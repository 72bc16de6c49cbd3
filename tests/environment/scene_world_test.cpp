// The world container: assembly with test kinds, the update, draw, restore and teardown orders.
#include "environment/scene_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "math/random.h"

namespace kv {
namespace {

using Log = std::vector<std::string>;

// An actor kind that writes what happens to it into a shared log.
class TestActor : public ModelActor {
 public:
  // The log is borrowed and must outlive the actor, because the destructor writes to it as well.
  TestActor(const SceneContext& ctx, std::string name, Log* log)
      : ModelActor(ctx), name_(std::move(name)), log_(log) {}
  // Makes removal visible: a sweep, resize, clear or teardown leaves a line at the moment it
  // destroys the actor.
  ~TestActor() override { log_->push_back("delete " + name_); }

  // Records the file name instead of loading anything, so the assembly tests need no assets on
  // disk.
  void Create(const std::string& file) override {
    created = file;
    log_->push_back("create " + name_ + " " + file);
  }
  void Update(float dt) override {
    ++updates;
    lastDt = dt;
    if (logUpdates) log_->push_back("update " + name_);
    // Imitates an actor that ends itself while its list is being updated. It only marks itself;
    // removing it is left to the world's sweep.
    if (finishOnUpdate) transform.alive = false;
  }
  void DrawMeshes(Device*) override { log_->push_back("meshes " + name_); }
  void DrawSprites(const Camera&, Device*) override { log_->push_back("sprites " + name_); }
  void ReacquireResources() override { log_->push_back("restore " + name_); }

  std::string created;
  int updates = 0;
  float lastDt = 0;
  bool logUpdates = true;
  bool finishOnUpdate = false;

 private:
  std::string name_;
  Log* log_;
};

// Has no logging destructor, so a layer's end shows as a "release" line where an actor's shows as
// "delete".
class TestLayer : public CloudLayerBase {
 public:
  TestLayer(std::string name, Log* log) : name_(std::move(name)), log_(log) {}
  void BuildLayer(float u, float v, float tiling) override {
    // std::to_string writes six decimals, so 0.03f becomes "0.030000"; the expected strings in the
    // assembly test depend on that form.
    log_->push_back("build " + name_ + " " + std::to_string(u) + " " + std::to_string(v) + " " +
                    std::to_string(tiling));
  }
  void AnimateLayer(float) override { log_->push_back("animate " + name_); }
  void DrawLayer(Device*) override { log_->push_back("draw " + name_); }
  void RestoreLayer(Device*) override { log_->push_back("restore " + name_); }
  void ReleaseLayer() override { log_->push_back("release " + name_); }

 private:
  std::string name_;
  Log* log_;
};

// The far and near passes log different lines, so a test can see what the world draws between
// them.
class TestWater : public WaterSurfaceBase {
 public:
  explicit TestWater(Log* log) : log_(log) {}
  void BuildWater(const std::string& prefix, const std::string& ext, int frames, float amplitude,
                  float wx, float wz, float repeat) override {
    log_->push_back("build water " + prefix + " " + ext + " " + std::to_string(frames) + " " +
                    std::to_string(amplitude) + " " + std::to_string(wx) + " " +
                    std::to_string(wz) + " " + std::to_string(repeat));
  }
  void AnimateWater(float) override { log_->push_back("animate water"); }
  void DrawFarWater(Device*) override { log_->push_back("far water"); }
  void DrawNearWater(Device*) override { log_->push_back("near water"); }
  void RestoreWater(Device*) override { log_->push_back("restore water"); }
  void ReleaseWater() override { log_->push_back("release water"); }

 private:
  Log* log_;
};

struct WorldFixture : ::testing::Test {
  // Declared before world and therefore destroyed after it: actors still alive when the fixture
  // ends write their "delete" lines here.
  Log log;
  SceneWorld world;
  Camera camera;
  SceneTimers timers;
  // The gull count test replays this seed, so the two must change together.
  Rng rng{1};
  SceneContext ctx;
  SceneKinds kinds;
  // AssembleScene makes the plane while this is true and then clears it through the pointer, so it
  // has to persist from one assembly to the next.
  bool firstAssembly = true;
  // Never reset, so names run on across assemblies: the second one makes layer2 and layer3.
  int gullCount = 0, floeCount = 0, layerCount = 0;

  WorldFixture() {
    ctx.camera = &camera;
    ctx.timers = &timers;
    ctx.rng = &rng;
    // Points at the world's own list, so actors given this context and the world's sweep work on
    // the same aircraft.
    ctx.aircraft = &world.aircraft;
    kinds.makeBear = Maker("bear");
    kinds.makeGull = [this](const SceneContext& c) {
      return std::make_unique<TestActor>(c, "gull" + std::to_string(gullCount++), &log);
    };
    kinds.makePlane = Maker("plane");
    kinds.makeSnowFall = Maker("snow");
    kinds.makeSkyBox = Maker("sky");
    kinds.makeCloudLayer = [this](const SceneContext&) {
      return std::make_unique<TestLayer>("layer" + std::to_string(layerCount++), &log);
    };
    kinds.makeWater = [this](const SceneContext&) { return std::make_unique<TestWater>(&log); };
    // Adds the floes without calling Create, which is why seeding leaves no line in the assembly
    // log.
    kinds.seedFloes = [this](SceneWorld& w, const SceneContext& c) {
      for (int i = 0; i < 2; ++i) {
        w.floes.push_back(
            std::make_unique<TestActor>(c, "floe" + std::to_string(floeCount++), &log));
        w.floes.back()->Show();
      }
    };
    // Adds no floe; the line just marks the point in the step at which the spawner runs.
    kinds.spawnFloe = [this](SceneWorld&, const SceneContext&) { log.push_back("spawn floe"); };
  }

  SceneKinds::ActorFactory Maker(const std::string& name) {
    // The name is captured by value because the factory is called long after the argument has
    // gone.
    return
        [this, name](const SceneContext& c) { return std::make_unique<TestActor>(c, name, &log); };
  }

  // Unchecked cast, valid because the factories above put nothing but TestActor objects into the
  // actor lists.
  static TestActor& As(const std::unique_ptr<Actor>& a) { return static_cast<TestActor&>(*a); }

  // Returns the log minus the lines that begin with the prefix. Searching backwards from position
  // 0 can match only at the start, so the same word further along a line does not drop it.
  Log Without(const std::string& prefix) const {
    Log out;
    for (const std::string& line : log)
      if (line.rfind(prefix, 0) != 0) out.push_back(line);
    return out;
  }
};

TEST_F(WorldFixture, AssemblyMakesTheSceneInOrder) {
  AssembleScene(world, kinds, ctx, &firstAssembly);

  // One bear and 7 to 13 gulls.
  ASSERT_GE(world.mainActors.size(), 8u);
  ASSERT_LE(world.mainActors.size(), 14u);
  TestActor& bear = As(world.mainActors[0]);
  EXPECT_EQ(bear.created, "iceberg1.x");
  EXPECT_EQ(bear.transform.position, Vec3(0, -180, 1500));
  for (std::size_t i = 1; i < world.mainActors.size(); ++i) {
    const TestActor& gull = As(world.mainActors[i]);
    EXPECT_EQ(gull.created, "gull1.mdl");
    EXPECT_TRUE(gull.transform.enabled);
    const Vec3 p = gull.transform.position;
    EXPECT_TRUE(p.x >= -2000 && p.x < 2000 && p.y >= 200 && p.y < 1200 && p.z >= 0 && p.z < 5000)
        << p.x << " " << p.y << " " << p.z;
  }
  ASSERT_EQ(world.aircraft.size(), 1u);
  EXPECT_EQ(As(world.aircraft[0]).created, "cessna.x");
  EXPECT_EQ(world.aircraft[0]->transform.position, Vec3(10, 80, 4000));
  EXPECT_EQ(world.floes.size(), 2u);
  ASSERT_EQ(world.snowFalls.size(), 1u);
  EXPECT_EQ(As(world.snowFalls[0]).created, "snow.jpg");
  // 500 updates of 0.03 s put 15 s of snowfall behind the scene before its first step.
  EXPECT_EQ(As(world.snowFalls[0]).updates, 500);
  EXPECT_FLOAT_EQ(As(world.snowFalls[0]).lastDt, 0.03f);
  ASSERT_TRUE(world.skyBox);
  EXPECT_EQ(static_cast<TestActor&>(*world.skyBox).created, "skybox3.x");
  EXPECT_EQ(world.cloudLayers.size(), 2u);
  EXPECT_TRUE(world.water);

  EXPECT_EQ(camera.position, Vec3(0, -140, 1100));
  EXPECT_EQ(timers.aircraftTimer.period, 40.0f);
  EXPECT_EQ(timers.tickTimer.period, 0.04f);
  EXPECT_EQ(timers.floeTimer.period, 2.0f);
  // A started timer reads as fired until its first tick, so all three are due when assembly ends.
  EXPECT_TRUE(timers.aircraftTimer.Fired() && timers.tickTimer.Fired() && timers.floeTimer.Fired());
  EXPECT_EQ(timers.floeTimer.repeats, 10000);
  EXPECT_FALSE(firstAssembly);

  // Removes the 500 snow updates, which would bury the creation order.
  const Log order = Without("update");
  const std::size_t gulls = world.mainActors.size() - 1;
  Log expected = {"create bear iceberg1.x"};
  for (std::size_t i = 0; i < gulls; ++i)
    expected.push_back("create gull" + std::to_string(i) + " gull1.mdl");
  for (const char* line :
       {"create plane cessna.x", "create snow snow.jpg", "build layer0 0.030000 0.020000 6.000000",
        "build layer1 -0.012000 0.015000 4.000000", "create sky skybox3.x",
        "build water water1_ tga 20 5.000000 20.000000 20.000000 60.000000"})
    expected.push_back(line);
  EXPECT_EQ(order, expected);
}

TEST_F(WorldFixture, GullCountFollowsTheGeneratorAndOnlyTheFirstAssemblyHasAPlane) {
  // Matches only if the gull count is the first draw assembly makes. A draw of 3 gives 10 gulls
  // and, with the bear, 11 main actors.
  Rng replay{1};
  const int gulls = replay.RandomInt(0, 7) + 7;
  AssembleScene(world, kinds, ctx, &firstAssembly);
  EXPECT_EQ(world.mainActors.size(), std::size_t(gulls + 1));

  TearDownWorld(world);
  log.clear();
  AssembleScene(world, kinds, ctx, &firstAssembly);
  EXPECT_TRUE(world.aircraft.empty());
  // The generator has moved on since the first assembly, so only the minimum is checked: the bear
  // and 7 gulls.
  EXPECT_GE(world.mainActors.size(), 8u);
}

TEST_F(WorldFixture, AssemblyWithoutAnyKindStillPlacesTheCameraAndTimers) {
  // Its factories are left unset, so AssembleScene and StepWorld have to skip them rather than
  // call them.
  SceneKinds none;
  camera.position = {1, 2, 3};
  AssembleScene(world, none, ctx, &firstAssembly);
  EXPECT_TRUE(world.mainActors.empty() && world.aircraft.empty() && world.snowFalls.empty());
  EXPECT_FALSE(world.skyBox);
  EXPECT_EQ(camera.position, Vec3(0, -140, 1100));
  EXPECT_EQ(timers.tickTimer.period, 0.04f);
  EXPECT_FALSE(firstAssembly);
  // Drawing and stepping an empty world do nothing at all.
  StepWorld(world, none, ctx, 0.05f);
  DrawWorld(world, nullptr);
  DrawWorldSprites(world, camera, nullptr);
  RestoreWorld(world, nullptr);
  TearDownWorld(world);
  EXPECT_TRUE(log.empty());
}

TEST_F(WorldFixture, StepOrderSweepsFinishedAircraftBeforeAnyAircraftMoves) {
  AssembleScene(world, kinds, ctx, &firstAssembly);
  // Destroying the surplus gulls logs their deletion, one reason the log is cleared before the
  // step.
  world.mainActors.resize(2);  // bear and one gull keep the log short
  // The list becomes plane, gone1, gone2, heli. With two finished neighbours, a sweep that moved
  // on one place after each removal would miss gone2.
  world.aircraft.push_back(std::make_unique<TestActor>(ctx, "gone1", &log));
  world.aircraft.push_back(std::make_unique<TestActor>(ctx, "gone2", &log));
  world.aircraft.push_back(std::make_unique<TestActor>(ctx, "heli", &log));
  world.aircraft[1]->transform.alive = false;
  world.aircraft[2]->transform.alive = false;
  // floe0 finishes inside its own update, yet the expected step shows no deletion for it: floes
  // are swept before they move, so it lasts until the next UpdateFloes.
  As(world.floes[0]).finishOnUpdate = true;
  log.clear();

  StepWorld(world, kinds, ctx, 0.05f);
  const Log expected = {"animate layer0", "animate layer1", "update sky",   "animate water",
                        "update bear",    "update gull0",   "update floe0", "update floe1",
                        "spawn floe",     "delete gone1",   "delete gone2", "update plane",
                        "update heli",    "update snow"};
  EXPECT_EQ(log, expected);
  ASSERT_EQ(world.aircraft.size(), 2u);
  EXPECT_EQ(As(world.aircraft[0]).created, "cessna.x");

  // The floe that finished during its update goes at the start of the next floe update.
  log.clear();
  UpdateFloes(world, 0.05f);
  EXPECT_EQ(log, (Log{"delete floe0", "update floe1"}));
}

TEST_F(WorldFixture, DrawRestoreAndTearDownOrders) {
  AssembleScene(world, kinds, ctx, &firstAssembly);
  world.mainActors.resize(2);
  log.clear();

  DrawWorld(world, nullptr);
  // The sky and clouds come first, and the actors lie between the two water passes. The snow has
  // no line, as it takes no part in the mesh pass.
  EXPECT_EQ(log,
            (Log{"meshes sky", "draw layer0", "draw layer1", "far water", "meshes bear",
                 "meshes gull0", "meshes floe0", "meshes floe1", "meshes plane", "near water"}));
  log.clear();
  DrawWorldSprites(world, camera, nullptr);
  // Sprites are asked of the main actors and the snow, not of the floes, the aircraft or the sky.
  EXPECT_EQ(log, (Log{"sprites bear", "sprites gull0", "sprites snow"}));
  log.clear();
  RestoreWorld(world, nullptr);
  // Restoring keeps an order of its own, with the clouds ahead of the floes and the sky near the
  // end, so it cannot be inferred from the draw order.
  EXPECT_EQ(log, (Log{"restore bear", "restore gull0", "restore layer0", "restore layer1",
                      "restore floe0", "restore floe1", "restore snow", "restore plane",
                      "restore sky", "restore water"}));
  log.clear();
  TearDownWorld(world);
  // Layers and water are released by an explicit call, while actors are simply destroyed.
  EXPECT_EQ(log, (Log{"delete bear", "delete gull0", "delete floe0", "delete floe1", "delete snow",
                      "release layer0", "release layer1", "delete plane", "delete sky",
                      "release water"}));
  log.clear();
  TearDownWorld(world);  // a second teardown finds nothing to do
  EXPECT_TRUE(log.empty());

  // Without floes and aircraft the sky, the clouds and both water passes still draw.
  AssembleScene(world, kinds, ctx, &firstAssembly);
  // These clears log deletions too, so the log is emptied again before the draw.
  world.floes.clear();
  world.aircraft.clear();
  world.mainActors.clear();
  log.clear();
  DrawWorld(world, nullptr);
  EXPECT_EQ(log, (Log{"meshes sky", "draw layer2", "draw layer3", "far water", "near water"}));
}

}  // namespace
}  // namespace kv
