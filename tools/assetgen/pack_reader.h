// Reading pack files back through the system's own readers, for inspect, validate,
// render and the round-trip tests.
//
// Models load through MdlData (the model cache's loader, with all its checks), X files
// through the X-file loader, pictures through the texture-from-file loader. The model
// loader works relative to a "model" folder, so a model outside one is reached
// through a temporary folder holding a link named "model". Errors are sentences
// naming the file. Depends on anim/, platform/d3dx/ and assets/.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "anim/mdl_data.h"
#include "anim/mdl_model.h"
#include "assets/texture_cache.h"
#include "platform/d3dx/load_mesh_from_x.h"
#include "platform/device.h"

namespace kv::assetgen {

struct ModelSummary {
  struct Bone {
    std::string name;
    int parent;
  };
  struct Sequence {
    std::string name;
    float fps;
    int frames, group;
  };
  struct TextureRec {
    std::string name;
    int width, height, flags;
  };
  struct Submodel {
    std::string name;
    int vertices, normals, meshes, triangles;
  };
  struct BodyPart {
    std::string name;
    int base;
    std::vector<Submodel> submodels;
  };
  std::vector<Bone> bones;
  std::vector<Sequence> sequences;
  std::vector<TextureRec> textures;
  std::vector<BodyPart> bodyParts;
  int groupFiles = 0;
  bool textureFile = false;
};

// Loads the model at path (main file; companions beside it). device may be null (the
// textures are then named but not made). Returns null and sets *error on failure.
std::unique_ptr<MdlData> LoadModel(const std::string& path, TextureCache* textures, Device* device,
                                   std::string* error);
ModelSummary Summarise(const MdlData& data);

// A drawn instance of the model at path, through cache (it loads there once). The
// instance borrows from cache, which must outlive it.
std::unique_ptr<MdlModel> LoadInstance(const std::string& path, MdlCache* cache,
                                       TextureCache* textures, Device* device, std::string* error);

struct XSummary {
  std::uint32_t vertices = 0, faces = 0, normals = 0;
  std::vector<std::string> textures;  // per material
  XLoadSummary file;
};
bool LoadXSummary(const std::string& path, XSummary* out, std::string* error);

// A headless reference device for loading textures and rendering.
std::unique_ptr<Device> MakeRefDevice(int width, int height);

}  // namespace kv::assetgen
