// The mesh object of the utility layer: vertices, triangles and one attribute
// (subset id) per triangle, drawn one subset at a time.
//
// Vertices are the system's 32-byte records (position, normal, one texture
// coordinate pair) in a vertex buffer that callers may lock whole and edit.
// Triangles index them with 32-bit indices. OptimizeInplace with the attribute-sort
// flag groups the triangles by subset and builds the attribute table; DrawSubset
// works with or without it. ComputeNormals recomputes smooth normals. Drawing goes
// through the Device interface only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/d3d_types.h"
#include "platform/device.h"
#include "platform/texture.h"

namespace kv {

struct MeshVertex {
  float x, y, z;
  float nx, ny, nz;
  float u, v;
};
static_assert(sizeof(MeshVertex) == 32, "mesh vertices are 32-byte records");

constexpr std::uint32_t kMeshFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// Mesh creation and optimisation flags as the callers pass them.
constexpr std::uint32_t D3DXMESH_SYSTEMMEM = 0x110;
constexpr std::uint32_t D3DXMESHOPT_ATTRSORT = 2;  // group faces by attribute

struct AttributeRange {
  std::uint32_t attribId = 0;
  std::uint32_t faceStart = 0, faceCount = 0;
  std::uint32_t vertexStart = 0, vertexCount = 0;  // span of vertex indices the faces use
};

class Mesh {
 public:
  // indices: 3 per face; attributes: 1 per face. Indices must be below vertices.size().
  Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices,
       std::vector<std::uint32_t> attributes);

  std::uint32_t NumVertices() const { return static_cast<std::uint32_t>(vertexCount_); }
  std::uint32_t NumFaces() const { return static_cast<std::uint32_t>(attributes_.size()); }
  std::uint32_t Fvf() const { return kMeshFvf; }
  std::uint32_t VertexStride() const { return sizeof(MeshVertex); }

  // The vertex buffer, borrowed: lock it whole (offset 0, size 0) to edit vertices.
  VertexBuffer* GetVertexBuffer() { return vertices_.get(); }
  const MeshVertex* Vertices() const {
    return reinterpret_cast<const MeshVertex*>(vertices_->Data());
  }
  const std::vector<std::uint32_t>& Indices() const { return indices_; }
  const std::vector<std::uint32_t>& Attributes() const { return attributes_; }
  // Filled by OptimizeInplace with D3DXMESHOPT_ATTRSORT; empty before.
  const std::vector<AttributeRange>& AttributeTable() const { return table_; }

  // Draws the faces whose attribute is `subset` as indexed triangle lists; with
  // `hidden` (one flag per face), the flagged faces are left out, the rest drawn in order.
  Result DrawSubset(Device* device, std::uint32_t subset,
                    const std::vector<std::uint8_t>* hidden = nullptr) const;

  // D3DXMESHOPT_ATTRSORT: faces sorted by attribute (stable), attribute table built.
  // Other bits are accepted and ignored: they change no geometry.
  Result OptimizeInplace(std::uint32_t flags);

 private:
  std::unique_ptr<VertexBuffer> vertices_;
  std::size_t vertexCount_;
  std::vector<std::uint32_t> indices_;
  std::vector<std::uint32_t> attributes_;
  std::vector<AttributeRange> table_;
};

// Smooth vertex normals: each vertex gets the normalised, angle-weighted sum of the
// normals of every face that touches its position, so vertices split only for their
// texture coordinates or materials still share one normal.
Result ComputeNormals(Mesh* mesh);

// The same over plain arrays: indices (3 per face) refer to vertices[0 .. count).
void ComputeSmoothNormals(MeshVertex* vertices, std::size_t count, const std::uint32_t* indices,
                          std::size_t indexCount);

}  // namespace kv
