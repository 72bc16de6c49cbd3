// Everything an actor reaches through its SceneContext, for the actor tests:
// a recording device, the pools, both caches, a camera and a temporary
// installation folder with a small X file and a small model file.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "actors/scene_context.h"
#include "actors/xmesh_cache.h"
#include "anim/mdl_cache.h"
#include "anim/model_scratch.h"
#include "anim/support/mdl_writer.h"
#include "assets/current_texture_name.h"
#include "assets/texture_cache.h"
#include "math/camera.h"
#include "platform/recording_device.h"

namespace kv::test {

// One textured triangle with one material.
inline const char* TriangleXFile() {
  return "xof 0303txt 0032\n"
         "Mesh {\n 3;\n 0.0;0.0;0.0;,\n 1.0;0.0;0.0;,\n 0.0;1.0;0.0;;\n 1;\n 3;0,1,2;;\n"
         " MeshNormals { 1; 0.0;0.0;-1.0;; 1; 3;0,0,0;; }\n"
         " MeshTextureCoords { 3; 0.0;0.0;, 1.0;0.0;, 0.0;1.0;; }\n"
         " MeshMaterialList {\n  1;\n  1;\n  0;;\n"
         "  Material {\n   1.0;1.0;1.0;1.0;;\n   0.0;\n   0.0;0.0;0.0;;\n   0.0;0.0;0.0;;\n"
         "   TextureFilename { \"ice.tga\"; }\n  }\n }\n}\n";
}

struct ActorWorld {
  ModelFolder folder;  // has "model"; the X files go to "xfiles"
  RecordingDevice device;
  TextureCache modelTextures{100}, meshTextures{500}, screenTextures{100};
  MdlCache mdlCache;
  std::unique_ptr<XMeshCache> meshCache = std::make_unique<XMeshCache>();
  ModelDrawScratch scratch;
  CurrentTextureName current;
  Camera camera;
  SceneContext ctx;
  std::filesystem::path previous = std::filesystem::current_path();

  ActorWorld() {
    std::filesystem::create_directories(folder.Root() + "/xfiles");
    std::filesystem::create_directories(folder.Root() + "/textures");
    for (const char* name : {"ice_1.x", "ICE_2.X", "berg.x"})
      std::ofstream(folder.Root() + "/xfiles/" + name) << TriangleXFile();
    folder.Write("gull1.mdl", TwoBoneModel().Write());
    std::filesystem::current_path(folder.Root());
    ctx.device = &device;
    ctx.modelTextures = &modelTextures;
    ctx.meshTextures = &meshTextures;
    ctx.screenTextures = &screenTextures;
    ctx.mdlCache = &mdlCache;
    ctx.meshCache = meshCache.get();
    ctx.modelScratch = &scratch;
    ctx.currentTexture = &current;
    ctx.camera = &camera;
  }
  ~ActorWorld() { std::filesystem::current_path(previous); }
};

}  // namespace kv::test
