// Sprites: textured, coloured, alpha-blended quads owned by actors.
//
// A sprite faces the camera (billboard) or lies in the plane of its own
// transform, cycles through texture frames, changes colour at a constant rate,
// drifts along a damped line, and ends itself once faded out or once its frame
// loops have run. Its frame textures live in the scene's `meshTextures` pool;
// the sprite keeps only their names and pool indices. The scene sets the vertex
// format (XYZ | DIFFUSE | TEX1) before sprites are drawn; the draws do not.
// Depends on math (Vec3, Colour4, Transform), the texture pool and the device.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actors/scene_context.h"
#include "math/colour4.h"
#include "math/transform.h"
#include "math/vec3.h"
#include "platform/state_steps.h"

namespace kv {

// Construction values, in the order the sprite stores them.
struct SpriteSetup {
  Vec3 position;
  float halfWidth = 1;
  float halfHeight = 1;
  std::string baseName;   // frame names: base + "." + ext, or base + i + "." + ext
  std::string extension;  // for two frames or more
  D3DBLEND srcBlend = D3DBLEND_SRCALPHA;
  D3DBLEND destBlend = D3DBLEND_INVSRCALPHA;
  D3DTEXTUREOP alphaOp = D3DTOP_MODULATE;   // camera-facing draw only
  D3DTEXTUREOP colourOp = D3DTOP_MODULATE;  // camera-facing draw only
  Colour4 colour;
  Colour4 colourRate;  // per second
  std::int32_t frameCount = 1;
  float frameTime = 1;
  std::int32_t loops = 10000;  // 9999 or more: endless
  Vec3 motionDirection;
  float motionSpeed = 0;
  float motionDamping = 0;
  bool depthTest = true;
};

// One vertex of the quad: position, ARGB colour, texture coordinates (24 bytes).
struct SpriteVertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(SpriteVertex) == 24, "sprite vertices are 24 bytes");

class Sprite {
 public:
  static constexpr std::size_t kMaxFrameName = 29;

  // Builds the frame names and loads them into ctx.meshTextures from "textures".
  // ctx is borrowed for the sprite's lifetime.
  Sprite(const SceneContext& ctx, const SpriteSetup& setup);

  // Advances motion, colour and frame by dt seconds; clears `alive` when done.
  void Update(float dt);
  // Billboard turned toward the camera.
  void DrawFacing(const Transform& camera, Device* device);
  // Quad in the plane of the sprite's own side and up axes.
  void DrawFixed(Device* device);
  // Loads the frame textures again (after the pools were emptied) and re-finds them.
  void ReloadTextures();

  // The values its draw tables take (actors/draw_recipes.h): depth, blend factors, ops.
  DrawInputs StateInputs() const;
  // The four strip vertices for side axis x and up axis y (exposed for tests).
  void BuildQuad(const Vec3& x, const Vec3& y, SpriteVertex out[4]) const;

  bool faceCamera = true;
  bool depthTest = true;
  Colour4 colour;
  Colour4 colourRate;
  D3DBLEND srcBlend;
  D3DBLEND destBlend;
  D3DTEXTUREOP alphaOp;
  D3DTEXTUREOP colourOp;
  Transform transform;
  float halfWidth;
  float halfHeight;
  std::vector<std::string> frameNames;
  std::vector<std::int32_t> frameTextures;
  std::int32_t frameCount;
  std::int32_t frame = 0;
  float frameTime;
  float frameTimer = 0;
  std::int32_t loops;
  bool alive = true;
  Vec3 sway;  // free for the owning kind

 private:
  void LoadFrames();
  void BindAndDraw(Device* device, const SpriteVertex quad[4]);

  const SceneContext* ctx_;
};

}  // namespace kv
