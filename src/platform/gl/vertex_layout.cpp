// Vertex layout of a flexible vertex format: see vertex_layout.h.
#include "platform/gl/vertex_layout.h"

#include "platform/d3d_types.h"

namespace kv {

// Walks the format bits in the order the elements lie in a vertex, with a running byte offset that
// each present element records and then advances. A position type other than the two handled
// returns early with valid false.
VertexLayout LayoutOf(std::uint32_t fvf) {
  VertexLayout l;
  int at = 0;
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ:
      at = 12;
      break;
    case D3DFVF_XYZRHW:
      at = 16;
      l.pretransformed = true;
      break;
    default:
      return l;
  }
  l.valid = true;
  if (fvf & D3DFVF_NORMAL) {
    l.normal = at;
    at += 12;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    l.diffuse = at;
    at += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    l.specular = at;
    at += 4;
  }
  // XYZ, normal, diffuse and one set: normal 12, diffuse 24, coordinates 28, size 36.
  l.texCoordSets = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  if (l.texCoordSets > 0) l.texCoords = at;
  at += 8 * l.texCoordSets;
  l.size = static_cast<std::uint32_t>(at);
  return l;
}

}  // namespace kv
