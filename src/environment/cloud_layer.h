// A cloud sheet: a 3 x 3 grid of 6000-unit cells that follows the camera,
// 500 units above it, sloping down one unit per 8 units of world z, with a
// scrolling texture that fades toward the rim through the vertex colours.
//
// Rebuilt from the camera every frame into a small system-memory vertex
// buffer and drawn without depth, after the sky box and before the far sea.
// Depends on the device, the texture loader and the context's camera; the
// texture ("clouds.tga") comes from the "textures" folder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/scene_context.h"
#include "environment/scene_world.h"
#include "math/camera.h"
#include "platform/texture.h"

namespace kv {

// One cloud vertex: position, ARGB colour, texture coordinates (24 bytes).
struct CloudVertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(CloudVertex) == 24, "cloud vertices are 24 bytes");

class CloudLayer : public CloudLayerBase {
 public:
  static constexpr int kVertexCount = 54;  // 9 cells of two triangles
  static constexpr std::uint32_t kMeshBytes = kVertexCount * sizeof(CloudVertex);
  static constexpr int kMaxTextures = 10;

  // ctx is borrowed for the layer's lifetime (camera, device, media folder).
  explicit CloudLayer(const SceneContext& ctx) : ctx_(&ctx) {}
  ~CloudLayer() override { ReleaseLayer(); }

  void BuildLayer(float uSpeed, float vSpeed, float tiling) override;
  void AnimateLayer(float dt) override;
  void DrawLayer(Device* device) override;
  void RestoreLayer(Device* device) override;
  void ReleaseLayer() override;

  // Rewrites all 54 vertices around the camera with the current scroll.
  void RebuildLayer(const Camera& camera);

  std::unique_ptr<VertexBuffer> mesh;
  std::array<std::unique_ptr<Texture>, kMaxTextures> textures;
  std::vector<std::string> names;
  float cellSize = 6000.0f;
  float uOffset = 0, vOffset = 0;
  float uSpeed = 0, vSpeed = 0;
  float tiling = 1;

 private:
  void CreateMesh(Device* device);
  void LoadTextures(Device* device);

  const SceneContext* ctx_;
};

}  // namespace kv
