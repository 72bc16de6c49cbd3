// Where each element of a flexible vertex format sits inside one vertex.
//
// Pure arithmetic over the format bits; the OpenGL device uses it to point its
// arrays at the caller's vertices. No GL here.
#pragma once

#include <cstdint>

namespace kv {

struct VertexLayout {
  bool valid = false;           // a position (XYZ or XYZRHW) is present
  bool pretransformed = false;  // XYZRHW: screen pixels, never lit
  int normal = -1;              // byte offsets; -1 when the format lacks the element
  int diffuse = -1;
  int specular = -1;
  int texCoords = -1;  // first pair of texture coordinates
  int texCoordSets = 0;
  std::uint32_t size = 0;  // the format's own vertex size
};

VertexLayout LayoutOf(std::uint32_t fvf);

}  // namespace kv
