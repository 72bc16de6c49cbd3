// Mesh storage, subset drawing, attribute sort and normal computation.
#include "platform/d3dx/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <unordered_map>

namespace kv {

// Keeps a triangle mesh as one vertex buffer, three indices per face and one subset id per face,
// and draws it a subset at a time. The constructor fills the buffer, OptimizeInplace reorders the
// faces by id and rebuilds table_, and DrawSubset uses that table when it has entries and
// otherwise searches attributes_ for runs. ComputeNormals locks the buffer and hands its vertices
// to ComputeSmoothNormals, which works on plain arrays. Sorting moves faces but never vertices, so
// index values stay valid.
Mesh::Mesh(std::vector<MeshVertex> vertices, std::vector<std::uint32_t> indices,
           std::vector<std::uint32_t> attributes)
    : vertexCount_(vertices.size()),
      indices_(std::move(indices)),
      attributes_(std::move(attributes)) {
  // An empty mesh still gets room for one vertex, 32 bytes, instead of a zero-length buffer;
  // vertexCount_ keeps the true count of 0.
  const std::uint32_t bytes =
      static_cast<std::uint32_t>(std::max<std::size_t>(1, vertexCount_) * sizeof(MeshVertex));
  vertices_ = std::make_unique<VertexBuffer>(bytes, 0, kMeshFvf, D3DPOOL_SYSTEMMEM);
  std::uint8_t* p = nullptr;
  vertices_->Lock(0, 0, &p);
  if (!vertices.empty()) std::memcpy(p, vertices.data(), vertices.size() * sizeof(MeshVertex));
  vertices_->Unlock();
  // The indices decide the face count: missing attributes become subset 0 and surplus ones are
  // cut, so NumFaces() can rely on attributes_.size().
  attributes_.resize(indices_.size() / 3, 0);
}

Result Mesh::DrawSubset(Device* device, std::uint32_t subset,
                        const std::vector<std::uint8_t>* hidden) const {
  if (!device) return D3DERR_INVALIDCALL;
  const std::uint8_t* verts = vertices_->Data();
  // A flag list whose length is not the face count is ignored, and the subset is then drawn whole.
  if (hidden && hidden->size() == NumFaces()) {
    std::vector<std::uint32_t> shown;
    for (std::uint32_t f = 0; f < NumFaces(); ++f)
      if (attributes_[f] == subset && !(*hidden)[f])
        shown.insert(shown.end(), indices_.begin() + f * 3, indices_.begin() + f * 3 + 3);
    // With every face of the subset hidden there is nothing to draw, which counts as success.
    if (shown.empty()) return S_OK;
    device->SetVertexShader(kMeshFvf);
    return device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, NumVertices(),
                                          static_cast<std::uint32_t>(shown.size() / 3),
                                          shown.data(), true, verts, sizeof(MeshVertex));
  }
  auto draw = [&](std::uint32_t start, std::uint32_t count) {
    device->SetVertexShader(kMeshFvf);
    return device->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, NumVertices(), count,
                                          indices_.data() + std::size_t(start) * 3, true, verts,
                                          sizeof(MeshVertex));
  };
  if (!table_.empty()) {
    // Sorting leaves one range per id, so the first match is the whole subset. An id without a
    // range draws nothing and still returns S_OK.
    for (const AttributeRange& r : table_)
      if (r.attribId == subset && r.faceCount > 0) return draw(r.faceStart, r.faceCount);
    return S_OK;
  }
  // Unsorted: one draw per run of consecutive faces of the subset.
  Result result = S_OK;
  const std::uint32_t faces = NumFaces();
  for (std::uint32_t f = 0; f < faces;) {
    if (attributes_[f] != subset) {
      ++f;
      continue;
    }
    // Attributes 1 1 0 1 with subset 1 give two draws: two faces from face 0, then one from face
    // 3.
    std::uint32_t end = f;
    while (end < faces && attributes_[end] == subset) ++end;
    Result r = draw(f, end - f);
    // A failed run does not stop the later ones; the last failure is what the caller gets.
    if (Failed(r)) result = r;
    f = end;
  }
  return result;
}

Result Mesh::OptimizeInplace(std::uint32_t flags) {
  if (!(flags & D3DXMESHOPT_ATTRSORT)) return S_OK;
  const std::uint32_t faces = NumFaces();
  std::vector<std::uint32_t> order(faces);
  std::iota(order.begin(), order.end(), 0u);
  // Face numbers are sorted rather than faces, because indices and attributes must move together.
  // Stability keeps the drawing order inside a subset as it was.
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    return attributes_[a] < attributes_[b];
  });
  std::vector<std::uint32_t> indices(indices_.size()), attributes(faces);
  // order[i] is the old face that lands in place i: attributes 2 0 2 1 give the order 1 3 0 2.
  for (std::uint32_t i = 0; i < faces; ++i) {
    std::copy_n(indices_.begin() + std::size_t(order[i]) * 3, 3,
                indices.begin() + std::size_t(i) * 3);
    attributes[i] = attributes_[order[i]];
  }
  indices_ = std::move(indices);
  attributes_ = std::move(attributes);
  // Rebuilt from nothing, so a repeated call does not add to old ranges. Sorted attributes 0 1 2 2
  // give starts 0, 1, 2 and counts 1, 1, 2.
  table_.clear();
  for (std::uint32_t f = 0; f < faces; ++f) {
    if (table_.empty() || table_.back().attribId != attributes_[f]) {
      AttributeRange r;
      r.attribId = attributes_[f];
      r.faceStart = f;
      table_.push_back(r);
    }
    ++table_.back().faceCount;
  }
  for (AttributeRange& r : table_) {
    auto first = indices_.begin() + std::size_t(r.faceStart) * 3;
    auto last = first + std::size_t(r.faceCount) * 3;
    // A range has at least one face, so both iterators can be dereferenced. Indices 4 9 6 give
    // vertexStart 4 and vertexCount 6, unused vertices in between included.
    auto [lo, hi] = std::minmax_element(first, last);
    r.vertexStart = *lo;
    r.vertexCount = *hi - *lo + 1;
  }
  return S_OK;
}

namespace {

// Positions are compared by bit pattern, so vertices that differ in the last bit of a coordinate
// stay separate.
struct PositionKey {
  std::uint32_t x, y, z;
  bool operator==(const PositionKey& o) const { return x == o.x && y == o.y && z == o.z; }
};
struct PositionHash {
  std::size_t operator()(const PositionKey& k) const {
    return (std::size_t(k.x) * 73856093u) ^ (std::size_t(k.y) * 19349663u) ^
           (std::size_t(k.z) * 83492791u);
  }
};
std::uint32_t Bits(float f) {
  return FloatBits(f == 0.0f ? 0.0f : f);  // -0 and +0 are the same place
}

}  // namespace

Result ComputeNormals(Mesh* mesh) {
  if (!mesh) return D3DERR_INVALIDCALL;
  std::uint8_t* bytes = nullptr;
  if (Failed(mesh->GetVertexBuffer()->Lock(0, 0, &bytes))) return D3DERR_INVALIDCALL;
  ComputeSmoothNormals(reinterpret_cast<MeshVertex*>(bytes), mesh->NumVertices(),
                       mesh->Indices().data(), mesh->Indices().size());
  mesh->GetVertexBuffer()->Unlock();
  return S_OK;
}

// Works in three passes: number the distinct positions, add up face normals per position, write
// the normalised sums to the vertices. Indices must be below n; one or two left over at the end
// are ignored.
void ComputeSmoothNormals(MeshVertex* v, std::size_t n, const std::uint32_t* idx,
                          std::size_t indexCount) {
  std::unordered_map<PositionKey, std::uint32_t, PositionHash> groups;
  std::vector<std::uint32_t> groupOf(n);
  for (std::size_t i = 0; i < n; ++i) {
    PositionKey k{Bits(v[i].x), Bits(v[i].y), Bits(v[i].z)};
    // emplace keeps an entry that is already there, and the map's size is the next free number:
    // positions A B A get groups 0 1 0.
    groupOf[i] = groups.emplace(k, static_cast<std::uint32_t>(groups.size())).first->second;
  }
  std::vector<double> sum(groups.size() * 3, 0.0);
  for (std::size_t f = 0; f + 2 < indexCount; f += 3) {
    const MeshVertex* c[3] = {&v[idx[f]], &v[idx[f + 1]], &v[idx[f + 2]]};
    double p[3][3];
    for (int k = 0; k < 3; ++k) {
      p[k][0] = c[k]->x;
      p[k][1] = c[k]->y;
      p[k][2] = c[k]->z;
    }
    // Clockwise front faces in a left-handed space: (b - a) x (c - a) points out.
    double e1[3], e2[3];
    for (int j = 0; j < 3; ++j) {
      e1[j] = p[1][j] - p[0][j];
      e2[j] = p[2][j] - p[0][j];
    }
    double nrm[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                     e1[0] * e2[1] - e1[1] * e2[0]};
    const double len = std::sqrt(nrm[0] * nrm[0] + nrm[1] * nrm[1] + nrm[2] * nrm[2]);
    if (len == 0) continue;  // degenerate: no direction to give
    for (int k = 0; k < 3; ++k) {
      // Weighted by the corner's angle, so that how a face is split into triangles
      // does not tilt the normals of its corners.
      double a[3], b[3];
      for (int j = 0; j < 3; ++j) {
        a[j] = p[(k + 1) % 3][j] - p[k][j];
        b[j] = p[(k + 2) % 3][j] - p[k][j];
      }
      const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
      const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
      if (la == 0 || lb == 0) continue;
      double cosine = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb);
      // Rounding can push the cosine slightly past 1, where acos gives NaN and would spoil the sum
      // of the whole group.
      cosine = cosine < -1 ? -1 : cosine > 1 ? 1 : cosine;
      // Dividing by len makes the face normal a unit vector, so area has no say. A square's corner
      // cut by the diagonal adds 45 + 45 degrees, the same as the uncut 90.
      const double weight = std::acos(cosine) / len;
      const std::uint32_t g = groupOf[idx[f + k]];
      for (int j = 0; j < 3; ++j) sum[g * 3 + j] += nrm[j] * weight;
    }
  }
  for (std::size_t i = 0; i < n; ++i) {
    const double* s = &sum[std::size_t(groupOf[i]) * 3];
    double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // The sum is zero for a position without usable faces or where opposite faces cancel; the
    // normal then becomes zero instead of a division by zero.
    if (len > 0) {
      v[i].nx = static_cast<float>(s[0] / len);
      v[i].ny = static_cast<float>(s[1] / len);
      v[i].nz = static_cast<float>(s[2] / len);
    } else {
      v[i].nx = v[i].ny = v[i].nz = 0.0f;
    }
  }
}

}  // namespace kv
