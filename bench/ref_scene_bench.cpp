// The system's own scene on the reference device, headless: the default pack
// (<build>/assets) opened with seed 1 and a fixed step of 0.05 s, warmed up to 16.65 s of
// scene time, then a fixed run of frames (update, every draw, present), the same frames
// in every run of the same build. One rendering thread shows the work per frame free of
// the machine's other load; all threads the frame time a user would see.
// Depends on the whole system and tests/soak/support (the null-device platform, for its
// clock and its quiet message boxes).
#include <benchmark/benchmark.h>

#include <memory>

#include "assets/scoped_directory.h"
#include "platform/direct3d.h"
#include "platform/ref/ref_device.h"
#include "scene/scene_app.h"
#include "scene/scene_kinds.h"
#include "soak/support/soak_platform.h"

namespace kv {
namespace {

constexpr D3DFORMAT kFormat = D3DFMT_X8R8G8B8;

// An adapter with one display mode whose devices are all reference devices.
class RefOnlyDirect3D : public Direct3D {
 public:
  RefOnlyDirect3D(std::uint32_t width, std::uint32_t height, unsigned threads)
      : width_(width), height_(height), threads_(threads) {}
  std::uint32_t GetAdapterCount() const override { return 1; }
  Result GetAdapterIdentifier(std::uint32_t, std::uint32_t,
                              D3DADAPTER_IDENTIFIER8*) const override {
    return S_OK;
  }
  std::uint32_t GetAdapterModeCount(std::uint32_t) const override { return 1; }
  Result EnumAdapterModes(std::uint32_t, std::uint32_t, D3DDISPLAYMODE* out) const override {
    return GetAdapterDisplayMode(0, out);
  }
  Result GetAdapterDisplayMode(std::uint32_t, D3DDISPLAYMODE* out) const override {
    out->width = width_;
    out->height = height_;
    out->refreshRate = 60;
    out->format = kFormat;
    return S_OK;
  }
  Result CheckDeviceType(std::uint32_t, D3DDEVTYPE, D3DFORMAT, D3DFORMAT, bool) const override {
    return S_OK;
  }
  Result CheckDeviceFormat(std::uint32_t, D3DDEVTYPE, D3DFORMAT, std::uint32_t, D3DRESOURCETYPE,
                           D3DFORMAT) const override {
    return S_OK;
  }
  Result CheckDepthStencilMatch(std::uint32_t, D3DDEVTYPE, D3DFORMAT, D3DFORMAT,
                                D3DFORMAT) const override {
    return S_OK;
  }
  Result GetDeviceCaps(std::uint32_t, D3DDEVTYPE type, D3DCAPS8* out) const override {
    *out = D3DCAPS8{};
    out->deviceType = type;
    out->caps2 = D3DCAPS2_CANRENDERWINDOWED;
    return S_OK;
  }
  Result CreateDevice(std::uint32_t, D3DDEVTYPE, Window*, std::uint32_t,
                      D3DPRESENT_PARAMETERS* params, std::unique_ptr<Device>* out) override {
    D3DPRESENT_PARAMETERS p = *params;
    p.backBufferWidth = width_;
    p.backBufferHeight = height_;
    p.multiSampleType = D3DMULTISAMPLE_NONE;
    RefDeviceOptions options;
    options.threads = threads_;
    *out = CreateRefDevice(p, nullptr, options);
    return S_OK;
  }

 private:
  std::uint32_t width_, height_;
  unsigned threads_;
};

class BenchApp : public SceneApp {
 public:
  BenchApp() : SceneApp(DefaultSceneKinds()) {}
  using AppFramework::RenderFrame;
};

void RealScene(benchmark::State& state, unsigned threads) {
  const std::uint32_t w = static_cast<std::uint32_t>(state.range(0)),
                      h = static_cast<std::uint32_t>(state.range(1));
  ScopedDirectory pack{KELVARA_BUILD_DIR "/assets"};
  auto log = std::make_shared<soak::SoakPlatformLog>();
  BenchApp app;
  ProgramOptions options;
  options.seed = 1;
  options.device = DeviceChoice::Ref;
  options.antialias = 0;
  app.SetProgramOptions(options);
  AppPlatform platform = soak::MakeSoakPlatform(log, 0.05);
  platform.createDirect3D = [w, h, threads] {
    return std::make_unique<RefOnlyDirect3D>(w, h, threads);
  };
  app.SetPlatform(platform);
  if (app.Open() != S_OK || app.sceneState() != 2) return state.SkipWithError("scene did not open");
  for (int i = 0; i < 333; ++i) app.RenderFrame();
  std::vector<std::uint32_t> frame;
  std::uint32_t fw = 0, fh = 0;
  if (!app.device()->ReadFrame(&frame, &fw, &fh) || fw != w || fh != h)
    return state.SkipWithError("the frame is not of the size asked");
  for (auto _ : state) app.RenderFrame();
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void Sizes(benchmark::internal::Benchmark* b) {
  b->Args({1024, 768})->Args({1920, 1080})->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BM_RefScene(benchmark::State& s) {
  RealScene(s, 0);
}
void BM_RefScene_OneThread(benchmark::State& s) {
  RealScene(s, 1);
}
BENCHMARK(BM_RefScene)->Apply(Sizes)->Iterations(300);
BENCHMARK(BM_RefScene_OneThread)->Apply(Sizes)->Iterations(60);

}  // namespace
}  // namespace kv
