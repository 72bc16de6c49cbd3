// The sea: a far plane that fills the horizon and a near field of wave tiles
// blended over what stands in the water, both with a 20-frame animated texture.
//
// The sea travels with the camera (its centre is the camera's x and z) while
// the near tiles' texture stays fixed to the world. Wave heights are two table
// sines moving along the diagonal around the rest level y = -200. The near
// tiles are rewritten into a system-memory vertex buffer on every draw.
// Depends on the device, the texture loader, the context's camera, sine table
// and device; the frame textures come from the "textures" folder.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/scene_context.h"
#include "environment/scene_world.h"
#include "math/vec3.h"
#include "platform/state_steps.h"
#include "platform/texture.h"

namespace kv {

// One sea vertex: position, ARGB colour, texture coordinates (24 bytes).
struct WaterVertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(WaterVertex) == 24, "sea vertices are 24 bytes");

class WaterSurface : public WaterSurfaceBase {
 public:
  static constexpr int kMaxFrames = 100;
  static constexpr std::uint32_t kTileBufferBytes = 576000;  // 24000 vertices
  static constexpr int kMaxTiles = 4000;
  static constexpr float kRestLevel = -200.0f;
  static constexpr float kFarHalfSize = 10000.0f;  // the far plane's square around the camera

  // ctx is borrowed for the surface's lifetime (camera, trig, device, media folder).
  explicit WaterSurface(const SceneContext& ctx) : ctx_(&ctx) {}
  ~WaterSurface() override { ReleaseWater(); }

  void BuildWater(const std::string& prefix, const std::string& extension, int frameCount,
                  float amplitude, float wavelengthX, float wavelengthZ, float repeat) override;
  void AnimateWater(float dt) override;
  void DrawFarWater(Device* device) override;
  void DrawNearWater(Device* device) override;
  void RestoreWater(Device* device) override;
  void ReleaseWater() override;
  const SeaCover* FarCover() const override { return &farCover_; }

  // Sets p.y to the wave height at p's x and z.
  void WaveHeight(Vec3& p) const;
  // Appends the tiles of one rectangle (local coordinates: 5000 is the camera)
  // at tileCount; stops at the buffer's capacity.
  void AddWaveTiles(std::uint8_t* memory, float x0, float z0, float x1, float z1, float step);

  // ---- State ----
  float amplitude = 0;
  Vec3 phase;  // x and z only
  float wavelengthX = 1, wavelengthZ = 1;
  float width = 10000.0f, depth = 10000.0f;
  float repeat = 1;
  std::int32_t frame = 0;
  float frameClock = 0;
  std::array<std::unique_ptr<Texture>, kMaxFrames> textures;
  std::vector<std::string> frameNames;
  std::unique_ptr<VertexBuffer> tiles;
  std::int32_t tileCount = 0;

 private:
  void CreateTileBuffer(Device* device);
  void LoadFrames(Device* device);
  // The frame's texture, its name recorded as the one bound.
  Texture* FrameTexture();
  // A pass's table with the frame's texture; no tiles written yet.
  void StartPass(Device* device, StateTable states);

  const SceneContext* ctx_;
  SeaCover farCover_{kRestLevel, kFarHalfSize};
};

}  // namespace kv
