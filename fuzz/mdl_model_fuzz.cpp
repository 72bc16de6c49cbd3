// Fuzzes the model reader together with what runs on a loaded model: clip playback,
// controller, blend and body settings, bone decoding and the skinned draw, at clips,
// frames and values chosen from the input. The input is the main model file; the
// texture companion and the sequence-group files it asks for are copies of it, so
// group decoding runs too. Damaged files must end with FatalError, nothing else.
// Depends on anim/ (MdlModel, MdlCache), assets/ (TextureCache) and RecordingDevice.
#include <cstddef>
#include <cstdint>

#include "anim/mdl_cache.h"
#include "anim/mdl_data.h"
#include "anim/mdl_layout.h"
#include "anim/mdl_model.h"
#include "anim/model_scratch.h"
#include "assets/current_texture_name.h"
#include "assets/fatal_error.h"
#include "assets/texture_cache.h"
#include "fuzz_support.h"
#include "platform/recording_device.h"

namespace {

void PlayAround(kv::MdlModel& model, kv::fuzz::Choices& pick, kv::Device* device,
                kv::TextureCache& textures) {
  static kv::ModelDrawScratch scratch;
  kv::CurrentTextureName current;
  const kv::ByteView main = model.Data().Main();
  const kv::MdlHeader h{main};
  const int clips = model.ClipCount();
  constexpr int kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    if (clips > 0) {
      const kv::MdlSequence seq = kv::SequenceAt(main, h, pick.Below(clips));
      if (pick.Below(3) == 0) {
        model.QueueClip(seq.Name());
      } else {
        model.PlayClip(seq.Name());
      }
    }
    model.SetControllerValue(static_cast<int>(pick.Below(5)), pick.Between(-400.0f, 400.0f));
    model.SetBlendValue(static_cast<int>(pick.Below(2)), pick.Between(-2.0f, 2.0f));
    model.SelectSubmodel(static_cast<int>(pick.Below(4)) - 1, static_cast<int>(pick.Below(5)));
    const int steps = 1 + static_cast<int>(pick.Below(4));
    for (int s = 0; s < steps; ++s) {
      const float dt = pick.Below(8) == 0 ? 0.5f : pick.Between(0.0f, 0.12f);
      model.StepAnimation(dt);
      model.UpdateModel(dt);
    }
    model.ComputeBoneTransforms(*scratch.bones);
    // Skinning a large model costs far more than decoding it: once per instance.
    if (round == kRounds - 1) model.DrawModel(device, textures, current, scratch);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::EnterScratchFolder();
  kv::fuzz::WriteWholeFile("model/f.mdl", data, size);
  kv::fuzz::WriteWholeFile("model/fT.mdl", data, size);
  if (size >= 212) {
    const kv::MdlHeader h{kv::ByteView(data, size)};
    const int groups = h.SequenceGroupCount();
    for (int n = 1; n < groups && n < kv::kMaxSequenceGroups; ++n) {
      kv::fuzz::WriteWholeFile("model/" + kv::GroupFileName("f.mdl", n), data, size);
    }
  }
  kv::fuzz::Choices pick(data, size);
  kv::MdlCache cache;
  kv::TextureCache textures(100);
  kv::RecordingDevice& device = kv::fuzz::QuietDevice();
  try {
    kv::MdlModel model({cache, textures, &device}, "f.mdl", 0.0f, 0.0f, 0.0f);
    PlayAround(model, pick, &device, textures);
    // A second instance shares the cache entry and may start from another clip.
    kv::MdlModel again({cache, textures, &device}, "f.mdl", 1.0f, 2.0f, 3.0f);
    PlayAround(again, pick, &device, textures);
  } catch (const kv::FatalError&) {
    // The reader's one way of refusing a file.
  }
  return 0;
}
