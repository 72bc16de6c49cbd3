// The mesh object: subset drawing before and after the attribute sort, the sort
// keeping every triangle, and smooth normals over shared positions.
#include "platform/d3dx/mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/recording_device.h"

namespace kv {
namespace {

// A strip of five triangles over six vertices, with subsets 1, 0, 1, 1, 0.
Mesh Strip() {
  std::vector<MeshVertex> v;
  for (int i = 0; i < 6; ++i) v.push_back({float(i / 2), float(i % 2), 0, 0, 0, 0, 0, 0});
  std::vector<std::uint32_t> idx;
  for (std::uint32_t f = 0; f < 5; ++f) idx.insert(idx.end(), {f, f + 1, f + 2});
  return Mesh(v, idx, {1, 0, 1, 1, 0});
}

std::vector<std::array<std::uint32_t, 3>> Triangles(const Mesh& m, std::uint32_t subset) {
  std::vector<std::array<std::uint32_t, 3>> t;
  for (std::uint32_t f = 0; f < m.NumFaces(); ++f)
    if (m.Attributes()[f] == subset)
      t.push_back({m.Indices()[f * 3], m.Indices()[f * 3 + 1], m.Indices()[f * 3 + 2]});
  std::sort(t.begin(), t.end());
  return t;
}

TEST(Mesh, AttributeSortKeepsEveryTriangleAndGroupsSubsets) {
  Mesh m = Strip();
  const auto before0 = Triangles(m, 0), before1 = Triangles(m, 1);
  ASSERT_EQ(m.OptimizeInplace(D3DXMESHOPT_ATTRSORT), S_OK);
  EXPECT_EQ(Triangles(m, 0), before0);
  EXPECT_EQ(Triangles(m, 1), before1);
  EXPECT_EQ(m.Attributes(), (std::vector<std::uint32_t>{0, 0, 1, 1, 1}));
  // Stable: subset 0 keeps faces 1 then 4 in that order.
  EXPECT_EQ(m.Indices()[0], 1u);
  EXPECT_EQ(m.Indices()[3], 4u);
  ASSERT_EQ(m.AttributeTable().size(), 2u);
  const AttributeRange& r = m.AttributeTable()[1];
  EXPECT_EQ(r.attribId, 1u);
  EXPECT_EQ(r.faceStart, 2u);
  EXPECT_EQ(r.faceCount, 3u);
  EXPECT_EQ(r.vertexStart, 0u);
  EXPECT_EQ(r.vertexCount, 6u);
}

TEST(Mesh, DrawSubsetDrawsOnlyThatSubsetsFaces) {
  RecordingDevice device;
  Mesh m = Strip();
  // Unsorted: one draw per run of the subset's faces.
  m.DrawSubset(&device, 1);
  ASSERT_EQ(device.draws.size(), 2u);
  EXPECT_EQ(device.draws[0].call.primitiveCount, 1u);
  EXPECT_EQ(device.draws[1].call.primitiveCount, 2u);
  EXPECT_EQ(device.draws[1].indices, (std::vector<std::uint32_t>{2, 3, 4, 3, 4, 5}));
  EXPECT_EQ(device.draws[0].call.stride, 32u);
  EXPECT_EQ(device.draws[0].call.fvf, kMeshFvf);
  device.draws.clear();
  m.OptimizeInplace(D3DXMESHOPT_ATTRSORT);
  m.DrawSubset(&device, 1);
  m.DrawSubset(&device, 7);  // no such subset: nothing
  ASSERT_EQ(device.draws.size(), 1u);
  EXPECT_EQ(device.draws[0].call.primitiveCount, 3u);
  EXPECT_EQ(device.draws[0].indices, (std::vector<std::uint32_t>{0, 1, 2, 2, 3, 4, 3, 4, 5}));
}

TEST(Mesh, NormalsAreSmoothOverSharedPositions) {
  // A cube with four vertices of its own per face (24), each face split along a
  // diagonal: every corner normal must be the diagonal (+-1, +-1, +-1)/sqrt(3) whatever
  // the split, and the vertices of one corner agree.
  std::vector<MeshVertex> v;
  std::vector<std::uint32_t> idx;
  for (int axis = 0; axis < 3; ++axis)
    for (int side = 0; side < 2; ++side) {
      const std::uint32_t base = static_cast<std::uint32_t>(v.size());
      for (int k = 0; k < 4; ++k) {
        float p[3];
        p[axis] = side ? 1.0f : -1.0f;
        p[(axis + 1) % 3] = (k == 1 || k == 2) ? 1.0f : -1.0f;
        p[(axis + 2) % 3] = (k >= 2) ? 1.0f : -1.0f;
        v.push_back({p[0], p[1], p[2], 0, 0, 0, 0, 0});
      }
      // Opposite faces are wound in opposite senses, so all six face the same way.
      if (side)
        idx.insert(idx.end(), {base, base + 2, base + 1, base, base + 3, base + 2});
      else
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
  Mesh m(v, idx, std::vector<std::uint32_t>(12, 0));
  ASSERT_EQ(ComputeNormals(&m), S_OK);
  const float k = 1.0f / std::sqrt(3.0f);
  for (std::uint32_t i = 0; i < m.NumVertices(); ++i) {
    const MeshVertex& x = m.Vertices()[i];
    EXPECT_NEAR(std::fabs(x.nx), k, 1e-5f) << i;
    EXPECT_NEAR(std::fabs(x.ny), k, 1e-5f) << i;
    EXPECT_NEAR(std::fabs(x.nz), k, 1e-5f) << i;
    // All corners point the same way relative to the centre: in or out together.
    EXPECT_NEAR(x.nx * x.x + x.ny * x.y + x.nz * x.z,
                m.Vertices()[0].nx * m.Vertices()[0].x + m.Vertices()[0].ny * m.Vertices()[0].y +
                    m.Vertices()[0].nz * m.Vertices()[0].z,
                1e-5f);
  }
}

TEST(Mesh, FrontFacesGetOutwardNormals) {
  // Clockwise as seen from -z (the viewer of a left-handed view): the normal faces -z.
  Mesh m({{0, 0, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 0, 0}}, {0, 1, 2},
         {0});
  ComputeNormals(&m);
  EXPECT_FLOAT_EQ(m.Vertices()[0].nz, -1.0f);
}

}  // namespace
}  // namespace kv
