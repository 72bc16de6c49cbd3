// Vertex stage of the reference device: fetch, transform and light.
//
// Turns the vertices of one draw into clip-space vertices with their colours
// and texture coordinates, plus the mapping from clip space to pixels. Vertices
// with XYZ go through world, view and projection and are lit when lighting is
// on; pre-transformed (XYZRHW) vertices keep their pixel position and colours.
// Primitive assembly, clipping and rasterization are left to later stages.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device.h"

namespace kv {
namespace ref {

// Attributes carried from a vertex to its pixels.
enum Attr : int {
  kDiffR,
  kDiffG,
  kDiffB,
  kDiffA,  // diffuse colour, 0..1
  kHighlightR,
  kHighlightG,
  kHighlightB,  // specular colour, 0..1
  kTexU,
  kTexV,  // texture coordinates of stage 0
  kAttrCount
};

struct ClipVertex {
  float pos[4];  // homogeneous clip position
  float attr[kAttrCount];
};

// Pixel position = offset + scale * (clip / w); pixel centres at +0.5.
struct ScreenMapping {
  float offsetX, scaleX, offsetY, scaleY, offsetZ, scaleZ;
  bool clipDepth;  // near and far planes apply (transformed vertices only)
};

// The mapping from clip space to pixels for a draw; false when the format has no position.
bool MappingFor(const DrawCall& call, const DeviceState& state, ScreenMapping* mapping);

// Processes vertices begin..end-1 of `call` under `state` into out[begin..end-1] (out holds
// vertexCount entries); when `used` is given, only the vertices it marks (an indexed
// draw's referenced ones). Ranges may be processed in parallel: vertices are independent.
void ProcessVertices(const DrawCall& call, const DeviceState& state, const std::uint8_t* used,
                     std::uint32_t begin, std::uint32_t end, ClipVertex* out);

}  // namespace ref
}  // namespace kv
