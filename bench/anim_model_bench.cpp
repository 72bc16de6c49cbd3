// Per-frame cost of the animated models: decoding the bones, and the whole DrawModel
// (bones, skinning, lighting, triangle conversion, states) against a device whose draw
// does nothing, for each model found: the corpus models and the default pack's bear
// and gull when they have been generated.
//
//   build/bench/anim_model_bench --benchmark_min_time=0.2
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "anim/mdl_cache.h"
#include "anim/mdl_model.h"
#include "assets/current_texture_name.h"
#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "platform/device.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

// A device that keeps state like any other and draws nothing.
class NullDevice : public Device {
 public:
  NullDevice() : Device(D3DDEVTYPE_HAL, Parameters()) {}
  static D3DPRESENT_PARAMETERS Parameters() {
    D3DPRESENT_PARAMETERS p{};
    p.backBufferWidth = 800;
    p.backBufferHeight = 600;
    p.backBufferFormat = D3DFMT_X8R8G8B8;
    return p;
  }
  Result TestCooperativeLevel() override { return 0; }
  bool ReadFrame(std::vector<std::uint32_t>*, std::uint32_t*, std::uint32_t*) override {
    return false;
  }

 protected:
  Result Draw(const DrawCall& call) override {
    benchmark::DoNotOptimize(call.vertices);
    return 0;
  }
  Result PresentFrame() override { return 0; }
  Result ClearTargets(std::uint32_t, ArgbColour, float, std::uint32_t) override { return 0; }
  Result ResetBackBuffer(const D3DPRESENT_PARAMETERS&) override { return 0; }
};

// One model copied into a private "model" folder, loaded, and shown by one instance.
struct Loaded {
  fs::path root;
  TextureCache textures{100};
  MdlCache cache;
  NullDevice device;
  std::unique_ptr<MdlModel> model;
  ModelDrawScratch scratch;
  CurrentTextureName current;

  Loaded(const fs::path& folder, const std::string& name) {
    char pattern[] = "/tmp/kv_anim_bench_XXXXXX";
    root = mkdtemp(pattern);
    fs::create_directory(root / "model");
    const std::string stem = name.substr(0, name.size() - 4);
    for (const auto& entry : fs::directory_iterator(folder)) {
      const std::string file = entry.path().filename().string();
      if (file.rfind(stem, 0) == 0 && entry.path().extension() == ".mdl") {
        fs::copy_file(entry.path(), root / "model" / file);
      }
    }
    ScopedDirectory in(root.string());
    model = std::make_unique<MdlModel>(ModelContext{cache, textures, &device}, name, 0, 0, 0);
  }
  ~Loaded() { fs::remove_all(root); }

  // The clip with the most frames, so the decode walks long streams.
  void PlayLongestClip() {
    const ByteView main = model->Data().Main();
    MdlHeader h{main};
    int best = 0;
    for (int i = 1; i < h.SequenceCount(); ++i) {
      if (SequenceAt(main, h, i).FrameCount() > SequenceAt(main, h, best).FrameCount()) best = i;
    }
    model->PlayClip(SequenceAt(main, h, best).Name());
  }
};

void BoneTransforms(benchmark::State& state, fs::path folder, std::string name) {
  Loaded loaded(folder, name);
  loaded.PlayLongestClip();
  for (auto _ : state) {
    loaded.model->StepAnimation(1.0f / 60.0f);
    loaded.model->ComputeBoneTransforms(*loaded.scratch.bones);
    benchmark::DoNotOptimize(loaded.scratch.bones->transforms[0]);
  }
  state.counters["bones"] = MdlHeader{loaded.model->Data().Main()}.BoneCount();
}

void DrawModel(benchmark::State& state, fs::path folder, std::string name) {
  Loaded loaded(folder, name);
  loaded.PlayLongestClip();
  for (auto _ : state) {
    loaded.model->StepAnimation(1.0f / 60.0f);
    loaded.model->UpdateModel(1.0f / 60.0f);
    loaded.model->DrawModel(&loaded.device, loaded.textures, loaded.current, loaded.scratch);
  }
}

const bool registered = [] {
  std::vector<std::pair<fs::path, std::string>> models;
  const fs::path corpus = fs::path(KELVARA_SOURCE_DIR) / ".." / "shared" / "corpus" / "mdl";
  for (const char* name : {"man.mdl", "multiple_roots.mdl", "chrome_sphere.mdl"}) {
    if (fs::exists(corpus / name)) models.emplace_back(corpus, name);
  }
  const fs::path pack = fs::path(KELVARA_BUILD_DIR) / "assets" / "model";
  for (const char* name : {"bear_intro.mdl", "gull1.mdl"}) {
    if (fs::exists(pack / name)) models.emplace_back(pack, name);
  }
  for (const auto& [folder, name] : models) {
    benchmark::RegisterBenchmark(("ComputeBoneTransforms/" + name).c_str(), BoneTransforms, folder,
                                 name);
    benchmark::RegisterBenchmark(("DrawModel/" + name).c_str(), DrawModel, folder, name);
  }
  return true;
}();

}  // namespace
}  // namespace kv
