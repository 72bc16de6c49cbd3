// The loading picture with its progress line, and the screen-space quads it is made of.
//
// Each LoadingScreen call draws and presents one whole frame, so the picture
// stays up while the loading between two calls runs. The quads are placed on
// the virtual screen (screen_scale.h); their textures go into the
// `screenTextures` pool from the "textures" folder and stay there until the
// next reload or teardown empties the pool. Depends on the device and the pool.
#pragma once

#include <cstdint>
#include <string>

#include "math/colour4.h"
#include "platform/d3d_types.h"
#include "scene/screen_scale.h"

namespace kv {

class Device;
class TextureCache;

// Pre-transformed vertex: screen x, y, depth, 1/w, ARGB colour, u, v (28 bytes).
struct ScreenVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(ScreenVertex) == 28, "screen vertices are 28 bytes");

// A textured, coloured, axis-aligned rectangle on the virtual screen.
struct OverlayQuad {
  float halfWidth = 0, halfHeight = 0;
  float x = 0, depth = 0, y = 0;  // centre
  float rightAxis[3] = {1, 0, 0};
  float upAxis[3] = {0, 1, 0};
  Colour4 colour;
  std::string textureName;
  bool visible = false;
  D3DTEXTUREFILTERTYPE mipFilter = D3DTEXF_LINEAR;
  D3DTEXTUREFILTERTYPE minFilter = D3DTEXF_LINEAR;
  D3DTEXTUREFILTERTYPE magFilter = D3DTEXF_LINEAR;
  float topV = 0.001f, bottomV = 0.999f, leftU = 0.001f, rightU = 0.999f;

  struct Setup {
    float x, depth, y;  // centre, virtual units; depth 0..1
    float halfWidth, halfHeight;
    std::string texture;
    Colour4 colour;
    D3DTEXTUREFILTERTYPE mipFilter, minFilter, magFilter;
    std::uint32_t mipLevels;  // 0: a full chain
    D3DFORMAT format;
  };
  // Stores the values, makes the quad visible and loads its texture into `pool`
  // from "textures" unless the pool already has that name.
  void Set(const Setup& setup, TextureCache& pool, Device* device);

  // The four corners in strip order: top-left, top-right, bottom-left, bottom-right.
  void Corners(ScreenScale scale, ScreenVertex out[4]) const;
  // Draws the quad with its states, if visible.
  void Draw(Device* device, const TextureCache& pool, ScreenScale scale) const;
};

// One frame of the loading picture with the progress line at `progress` (0..1):
// clear, picture, line, present. Nothing happens without a device.
void LoadingScreen(Device* device, TextureCache& screenTextures, ScreenScale scale,
                   const std::string& pictureName, float progress);

}  // namespace kv
