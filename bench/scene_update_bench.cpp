// The scene update alone (everything of a frame but drawing) on the default
// asset pack: the bear, the gulls, the floes, the aircraft as they come and
// go, the snow, the clouds, the sky box and the water. A recording device
// stands in for the screen; nothing is drawn.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/recording_device.h"
#include "scene/scene_director.h"
#include "scene/scene_kinds.h"

namespace kv {
namespace {

struct BenchScene {
  RecordingDevice device;
  SceneDirector director{DefaultSceneKinds()};
  bool ok = false;

  BenchScene() {
    const std::string assets = std::string(KELVARA_BUILD_DIR) + "/assets";
    if (::chdir(assets.c_str()) != 0) return;
    director.InitOnce();
    director.BuildScene(&device, RecordingDevice::DefaultParameters(), 1, 255);
    ok = true;
  }
};

void SceneUpdate(benchmark::State& state, float warmUpSeconds) {
  BenchScene scene;
  if (!scene.ok) {
    state.SkipWithError("no asset pack in the build directory (build kelvara-assets-pack)");
    return;
  }
  const SceneDirector::InputSteps noInput;
  for (float t = 0; t < warmUpSeconds; t += 0.05f) {
    float dt = 0.05f;
    scene.director.StepScene(&dt, noInput);
  }
  for (auto _ : state) {
    float dt = 0.05f;
    scene.director.StepScene(&dt, noInput);
    benchmark::ClobberMemory();
  }
  const SceneWorld& w = scene.director.world();
  state.counters["actors"] = static_cast<double>(w.mainActors.size() + w.floes.size() +
                                                 w.aircraft.size() + w.snowFalls.size());
  state.counters["flakes"] =
      w.snowFalls.empty() ? 0.0 : static_cast<double>(w.snowFalls[0]->spriteListA.size());
}

// From the first frame on, and from 40 s on, when the bear has launched its first aircraft.
BENCHMARK_CAPTURE(SceneUpdate, from_start, 0.0f)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SceneUpdate, from_40s, 40.0f)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace kv
