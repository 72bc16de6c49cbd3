// Per-frame costs of the scene's own work, without any rasterizer: the whole scene opened
// on the soak platform's null device inside the default pack (<build>/assets), then timed
// one piece at a time: the scene update, the skinned drawing of every model (bear and
// gulls), the near-water rebuild and both cloud layers' rebuilds, a whole frame's draw
// submission, and the start to the first frame. scripts/bench prints these beside the frame times.
// Depends on the whole system and tests/soak/support (the null-device platform).
#include <benchmark/benchmark.h>

#include <memory>

#include "assets/scoped_directory.h"
#include "scene/scene_app.h"
#include "scene/scene_kinds.h"
#include "soak/support/soak_platform.h"

namespace kv {
namespace {

class BenchApp : public SceneApp {
 public:
  BenchApp() : SceneApp(DefaultSceneKinds()) {}
  using AppFramework::RenderFrame;
  void Step(float dt) {
    elapsedTime = dt;
    sceneTime += dt;
    StepScene();
  }
};

// One scene for every benchmark of the run, warmed up by a minute of frames.
struct Scene {
  ScopedDirectory pack{KELVARA_BUILD_DIR "/assets"};
  std::shared_ptr<soak::SoakPlatformLog> log = std::make_shared<soak::SoakPlatformLog>();
  BenchApp app;
  bool ok = false;
  Scene() {
    ProgramOptions options;
    options.seed = 1;
    app.SetProgramOptions(options);
    app.SetPlatform(soak::MakeSoakPlatform(log, 0.05));
    ok = app.Open() == S_OK && app.sceneState() == 2;
    for (int i = 0; ok && i < 1200; ++i) app.RenderFrame();
  }
  Device* device() { return app.device(); }
  SceneWorld& world() { return app.director().world(); }
};

Scene& TheScene() {
  static Scene* scene = new Scene;  // kept to the end: tearing down mid-run is not timed
  return *scene;
}

void BM_SceneUpdate(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("scene did not open");
  for (auto _ : state) s.app.Step(0.05f);
}
BENCHMARK(BM_SceneUpdate);

void BM_SkinAllModels(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("scene did not open");
  for (auto _ : state) {
    for (auto& actor : s.world().mainActors) actor->DrawMeshes(s.device());
  }
  state.counters["actors"] = static_cast<double>(s.world().mainActors.size());
}
BENCHMARK(BM_SkinAllModels);

void BM_WaterRebuild(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok || !s.world().water) return state.SkipWithError("no water");
  for (auto _ : state) {
    s.world().water->AnimateWater(0.05f);
    s.world().water->DrawNearWater(s.device());
  }
}
BENCHMARK(BM_WaterRebuild);

void BM_CloudRebuild(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("scene did not open");
  for (auto _ : state) {
    for (auto& layer : s.world().cloudLayers) {
      layer->AnimateLayer(0.05f);
      layer->DrawLayer(s.device());
    }
  }
  state.counters["layers"] = static_cast<double>(s.world().cloudLayers.size());
}
BENCHMARK(BM_CloudRebuild);

// Start to the first scene frame without any rasterizer or window system: building the scene,
// the nested reload with its loading screens, and one frame. The rest of the program's start
// time is the device's (context, presents of the loading pictures).
void BM_OpenToFirstFrameNoRaster(benchmark::State& state) {
  ScopedDirectory pack{KELVARA_BUILD_DIR "/assets"};
  for (auto _ : state) {
    auto log = std::make_shared<soak::SoakPlatformLog>();
    BenchApp app;
    ProgramOptions options;
    options.seed = 1;
    app.SetProgramOptions(options);
    app.SetPlatform(soak::MakeSoakPlatform(log, 0.05));
    if (app.Open() != S_OK) return state.SkipWithError("scene did not open");
    app.RenderFrame();
    state.PauseTiming();
    app.HandleMessage(WindowMessage::Of(WindowMessage::Kind::Close));
    state.ResumeTiming();
  }
}
BENCHMARK(BM_OpenToFirstFrameNoRaster)->Unit(benchmark::kMillisecond);

// Update plus every draw call of a frame, on a device that rasterizes nothing.
void BM_WholeFrameNoRaster(benchmark::State& state) {
  Scene& s = TheScene();
  if (!s.ok) return state.SkipWithError("scene did not open");
  for (auto _ : state) s.app.RenderFrame();
}
BENCHMARK(BM_WholeFrameNoRaster);

}  // namespace
}  // namespace kv
