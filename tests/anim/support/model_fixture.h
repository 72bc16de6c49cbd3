// A model folder, texture pool, cache and recording device ready for one test.
#pragma once

#include <memory>
#include <string>

#include "anim/mdl_cache.h"
#include "anim/mdl_model.h"
#include "anim/support/mdl_writer.h"
#include "assets/scoped_directory.h"
#include "assets/texture_cache.h"
#include "platform/recording_device.h"
#include "support/image_compare.h"

namespace kv::test {

struct ModelWorld {
  ModelFolder folder;
  TextureCache textures{100};
  MdlCache cache;
  RecordingDevice device;
  ModelContext Context() { return {cache, textures, &device}; }

  // Writes `model` as `name`, a white 2x2 picture for each of its textures, and creates
  // an instance of it at the origin.
  std::unique_ptr<MdlModel> Create(const FixtureModel& model, const std::string& name = "m.mdl") {
    folder.Write(name, model.Write());
    const testing::Frame white{2, 2, std::vector<std::uint32_t>(4, 0xffffffffu)};
    for (const FixtureTexture& t : model.textures) {
      testing::WritePngFrame(folder.Root() + "/model/" + t.name, white, nullptr);
    }
    ScopedDirectory root(folder.Root());
    return std::make_unique<MdlModel>(Context(), name, 0.0f, 0.0f, 0.0f);
  }
};

}  // namespace kv::test
