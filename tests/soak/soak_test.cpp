// The whole scene, headless, for hours of scene time at the capped step with a fixed seed,
// and the device lost and reset over and over. Checked at intervals and at the end: resident
// memory flat after warm-up; flakes, floes and aircraft within the bounds the scene's rules
// give; every placement finite with unit, orthogonal axes; the bear still changing clips;
// no file handle, texture or vertex buffer left behind; no pool or cache growing.
// KELVARA_SOAK_HOURS (default 1), KELVARA_SOAK_DRAW_EVERY (default 10: one frame in ten
// is drawn) and KELVARA_LOSS_CYCLES (default 100) set the lengths; figures go to standard
// error. Needs the default pack in <build>/assets.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "assets/scoped_directory.h"
#include "scene/scene_app.h"
#include "scene/scene_kinds.h"
#include "support/scene_probe.h"
#include "support/soak_platform.h"

namespace kv {
namespace {

using namespace kv::soak;

constexpr double kStep = 0.05;  // the capped frame step
// Hard bounds that follow from the scene's rules, whatever the random draws:
// at most one flake per 0.04 s tick, each living exactly 25 s;
constexpr std::size_t kMaxFlakes = 25.0 / 0.04 + 1;
// ten seeded floes; at most one new floe per 2 s floe tick, and the slowest (30 units/s)
// from the farthest start (x = 0.85 * 8500) to its removal line (x = -500 - 0.75 * 8500)
// lives 14100 / 30 = 470 s;
constexpr std::size_t kMaxFloes = 10 + 470 / 2 + 1;
// an aircraft every 40 s, each gone within 3000 / 400 = 7.5 s of flight.
constexpr std::size_t kMaxAircraft = 1;

double EnvNumber(const char* name, double fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atof(v) : fallback;
}

// Draws one frame in `drawEvery` (the skinned drawing is most of a headless frame's
// cost); every frame is stepped and presented.
class SoakApp : public SceneApp {
 public:
  using AppFramework::RenderFrame;
  SoakApp() : SceneApp(DefaultSceneKinds()) {}
  Result DrawScene() override {
    if (++frames_ % drawEvery != 0) return S_OK;
    return SceneApp::DrawScene();
  }
  long drawEvery = 1;

 private:
  long frames_ = 0;
};

// The scene opened on the soak platform inside the default pack.
struct SceneRun {
  ScopedDirectory pack{KELVARA_BUILD_DIR "/assets"};
  std::shared_ptr<SoakPlatformLog> log = std::make_shared<SoakPlatformLog>();
  SoakApp app;
  bool opened = false;

  SceneRun() {
    ProgramOptions options;
    options.seed = 1;
    app.SetProgramOptions(options);
    app.SetPlatform(MakeSoakPlatform(log, kStep));
    opened = app.Open() == S_OK && app.sceneState() == SceneDirector::kSceneAssembled;
  }
  ~SceneRun() { app.HandleMessage(WindowMessage::Of(WindowMessage::Kind::Close)); }
};

TEST(Soak, SceneHoldsSteadyForHours) {
  const double hours = EnvNumber("KELVARA_SOAK_HOURS", 1.0);
  const long frames = std::lround(hours * 3600.0 / kStep);
  const long interval = std::lround(600.0 / kStep);  // checks every 10 minutes of scene time
  const auto started = std::chrono::steady_clock::now();
  SceneRun run;
  ASSERT_TRUE(run.opened) << (run.log->boxes.empty() ? "" : run.log->boxes.front());
  SoakApp& app = run.app;
  app.drawEvery = std::max(1L, std::lround(EnvNumber("KELVARA_SOAK_DRAW_EVERY", 10)));

  SceneCounts most, least{SIZE_MAX, SIZE_MAX, SIZE_MAX, SIZE_MAX};
  double flakeSum = 0, floeSum = 0;
  long launches = 0;
  std::string clip = BearClip(app);
  std::map<std::string, long> clipStarts;
  long changesThisInterval = 0;
  std::map<std::string, long> clipsThisInterval;
  PoolCounts pools;
  std::size_t rssAfterWarmUp = 0, rssMost = 0, heapAfterWarmUp = 0, heapMost = 0;

  for (long f = 1; f <= frames; ++f) {
    const std::size_t aircraftBefore = app.director().world().aircraft.size();
    ASSERT_EQ(app.RenderFrame(), S_OK) << "frame " << f;
    const SceneCounts c = CountScene(app);
    ASSERT_LE(c.flakes, kMaxFlakes) << "frame " << f;
    ASSERT_LE(c.floes, kMaxFloes) << "frame " << f;
    ASSERT_LE(c.aircraft, kMaxAircraft) << "frame " << f;
    if (c.aircraft > aircraftBefore) ++launches;
    most = {std::max(most.flakes, c.flakes), std::max(most.floes, c.floes),
            std::max(most.aircraft, c.aircraft), std::max(most.mainActors, c.mainActors)};
    least = {std::min(least.flakes, c.flakes), std::min(least.floes, c.floes),
             std::min(least.aircraft, c.aircraft), std::min(least.mainActors, c.mainActors)};
    flakeSum += c.flakes;
    floeSum += c.floes;
    const std::string now = BearClip(app);
    if (now != clip) {
      clip = now;
      ++clipStarts[now];
      ++clipsThisInterval[now];
      ++changesThisInterval;
    }
    if (f % interval == 0 || f == frames) {
      const std::string bad = FirstBadTransform(app);
      ASSERT_TRUE(bad.empty()) << "frame " << f << ": " << bad;
      const std::size_t rss = ResidentBytes();
      const std::size_t heap = HeapInUse();
      rssMost = std::max(rssMost, rss);
      heapMost = std::max(heapMost, heap);
      const PoolCounts p = CountPools(app, *run.log);
      if (f == interval) {
        pools = p;
        rssAfterWarmUp = rss;
        heapAfterWarmUp = heap;
      } else if (f > interval) {
        // The heap in use may swing with the flakes and floes alive, never grow with time.
        EXPECT_LT(heap, heapAfterWarmUp + (256u << 10))
            << "at " << f * kStep << " s, heap in use " << heap << " after warm-up "
            << heapAfterWarmUp;
        EXPECT_EQ(p, pools) << "at " << f * kStep << " s: " << p.Text() << ", after warm-up "
                            << pools.Text();
        // Flat: a little allocator slack, nothing that grows with time.
        EXPECT_LT(rss, rssAfterWarmUp + (2u << 20))
            << "at " << f * kStep << " s, resident " << rss << " after warm-up "
            << rssAfterWarmUp;
      }
      if (f % interval == 0) {
        EXPECT_GE(clipsThisInterval.size(), 2u) << "the bear stopped cycling by " << f * kStep;
        EXPECT_GE(changesThisInterval, 10) << "the bear stopped cycling by " << f * kStep;
      }
      std::fprintf(stderr,
                   "soak %7.0f s: flakes %zu floes %zu aircraft %zu, bear clip changes %ld, "
                   "resident %.1f MiB, heap %.3f MiB, %s\n",
                   f * kStep, c.flakes, c.floes, c.aircraft, changesThisInterval,
                   rss / 1048576.0, heap / 1048576.0, p.Text().c_str());
      clipsThisInterval.clear();
      changesThisInterval = 0;
    }
  }
  const double seconds = frames * kStep;
  // One launch per 40 s aircraft tick (the opening plane came with the assembly). The tick is
  // a float countdown: 800 steps of 0.05f leave a sliver, so it fires every 800 or 801 frames.
  EXPECT_GE(static_cast<double>(launches), std::floor(seconds / (40.0 + kStep)) - 1);
  EXPECT_LE(static_cast<double>(launches), seconds / 40.0 + 1);
  EXPECT_GE(most.flakes, 1u);
  EXPECT_TRUE(run.log->boxes.empty()) << run.log->boxes.front();
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::string clips;
  for (const auto& [name, n] : clipStarts) clips += " " + name + "=" + std::to_string(n);
  std::fprintf(stderr,
               "soak done: %.1f h of scene time (%ld frames, one in %ld drawn) in %.1f s wall; flakes %zu-%zu "
               "(mean %.1f, bound %zu), floes %zu-%zu (mean %.1f, bound %zu), aircraft %zu-%zu "
               "(%ld launched), gulls %zu; resident after warm-up %.1f MiB, most %.1f MiB; heap "
               "after warm-up %.3f MiB, most %.3f MiB; "
               "bear clips started:%s; draws %llu\n",
               hours, frames, app.drawEvery, wall, least.flakes, most.flakes, flakeSum / frames, kMaxFlakes,
               least.floes, most.floes, floeSum / frames, kMaxFloes, least.aircraft,
               most.aircraft, launches, most.mainActors - 1, rssAfterWarmUp / 1048576.0,
               rssMost / 1048576.0, heapAfterWarmUp / 1048576.0, heapMost / 1048576.0,
               clips.c_str(),
               static_cast<unsigned long long>(run.log->Last()->drawCalls));
}

TEST(DeviceLoss, LostResetAndReloadOverAndOver) {
  const long cycles = std::lround(EnvNumber("KELVARA_LOSS_CYCLES", 100));
  SceneRun run;
  ASSERT_TRUE(run.opened) << (run.log->boxes.empty() ? "" : run.log->boxes.front());
  SoakApp& app = run.app;
  ASSERT_EQ(run.log->devices.size(), 1u);
  NullDevice& device = *run.log->Last();
  for (int i = 0; i < 5; ++i) ASSERT_EQ(app.RenderFrame(), S_OK);
  const SceneCounts actors = CountScene(app);
  // A reset reloads what the living actors show: aircraft and flakes come and go, so the
  // pools are compared with the first reset that had the same X files and sprites in use.
  std::map<std::string, PoolCounts> byMeshes;
  std::size_t rssAfterWarmUp = 0, heapAfterWarmUp = 0;
  const int reloads = app.hookCounts().fullReloads;
  for (long i = 1; i <= cycles; ++i) {
    device.cooperativeResults = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    const int presents = device.presents;
    ASSERT_EQ(app.RenderFrame(), S_OK);
    ASSERT_EQ(app.RenderFrame(), S_OK);
    ASSERT_EQ(device.presents, presents) << "drew while lost, cycle " << i;
    // What the reset below reloads.
    const std::string meshes =
        MeshesInUse(app) + (CountScene(app).flakes ? "with flakes" : "without flakes");
    ASSERT_EQ(app.RenderFrame(), S_OK);           // reset and full reload
    ASSERT_EQ(app.hookCounts().fullReloads, reloads + i) << "cycle " << i;
    const PoolCounts now = CountPools(app, *run.log);
    const auto [first, isNew] = byMeshes.emplace(meshes, now);
    ASSERT_EQ(now, first->second) << "cycle " << i << " with " << meshes << ": " << now.Text()
                                  << ", first time " << first->second.Text() << "; now "
                                  << PoolNames(app) << "; flakes " << CountScene(app).flakes;
    ASSERT_EQ(now.modelTextures, byMeshes.begin()->second.modelTextures);
    ASSERT_EQ(now.liveVertexBuffers, byMeshes.begin()->second.liveVertexBuffers);
    ASSERT_EQ(now.fileHandles, byMeshes.begin()->second.fileHandles);
    // Ordinary frames after it, a different number each cycle: every reload reseeds the
    // random generator, so equal runs would replay the same draws over and over.
    for (long k = 0; k < 1 + i % 7; ++k) ASSERT_EQ(app.RenderFrame(), S_OK);
    ASSERT_EQ(CountScene(app).mainActors, actors.mainActors);
    if (i == 10) {
      rssAfterWarmUp = ResidentBytes();
      heapAfterWarmUp = HeapInUse();
    }
  }
  const std::size_t rss = ResidentBytes(), heap = HeapInUse();
  if (heapAfterWarmUp) {
    EXPECT_LT(heap, heapAfterWarmUp + (512u << 10));
  }
  EXPECT_EQ(run.log->devices.size(), 1u);  // reset, never re-created
  EXPECT_TRUE(run.log->boxes.empty()) << run.log->boxes.front();
  std::string kinds;
  for (const auto& [meshes, counts] : byMeshes) kinds += "\n  " + meshes + ": " + counts.Text();
  std::fprintf(stderr,
               "loss: %ld cycles; resident after 10 cycles %.1f MiB, at end %.1f MiB; heap "
               "after 10 cycles %.3f MiB, at end %.3f MiB; pools after each reset, by the X "
               "files in use:%s\n",
               cycles, rssAfterWarmUp / 1048576.0, rss / 1048576.0, heapAfterWarmUp / 1048576.0,
               heap / 1048576.0, kinds.c_str());
}

}  // namespace
}  // namespace kv
