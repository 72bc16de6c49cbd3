// Mesh helpers, signed-distance primitives and the surface-nets polygoniser.
// Depends on gen_math.h only.
#include "mesh.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kv::assetgen {

// The five vertex arrays run in parallel, and a triangle addresses all of them with one index, so
// each must grow on every call.
int Mesh::AddVertex(const V3& p, const V3& n, float tu, float tv, int b) {
  pos.push_back(p);
  nrm.push_back(n);
  u.push_back(tu);
  v.push_back(tv);
  bone.push_back(b);
  return static_cast<int>(pos.size()) - 1;
}

void Mesh::Append(const Mesh& o) {
  // Taken before the inserts, because the triangles of o must be shifted by the old vertex count.
  // The argument must be a different mesh: a vector cannot insert a range of itself.
  int base = static_cast<int>(pos.size());
  pos.insert(pos.end(), o.pos.begin(), o.pos.end());
  nrm.insert(nrm.end(), o.nrm.begin(), o.nrm.end());
  u.insert(u.end(), o.u.begin(), o.u.end());
  v.insert(v.end(), o.v.begin(), o.v.end());
  bone.insert(bone.end(), o.bone.begin(), o.bone.end());
  for (const Tri& t : o.tris) tris.push_back({t.a + base, t.b + base, t.c + base, t.material});
}

void Mesh::ComputeNormals() {
  nrm.assign(pos.size(), V3(0, 0, 0));
  for (const Tri& t : tris) {
    // The cross product is left at its full length, twice the triangle's area, so large triangles
    // weigh more in the shared normal.
    V3 n = Cross(pos[t.b] - pos[t.a], pos[t.c] - pos[t.a]);
    nrm[t.a] += n;
    nrm[t.b] += n;
    nrm[t.c] += n;
  }
  for (V3& n : nrm) n = Normalized(n);
}

// Gives each triangle three vertices of its own, so 100 triangles yield 300 vertices. As no vertex
// is shared, ComputeNormals then produces flat facet normals and replaces the copied ones.
Mesh Mesh::Unwelded() const {
  Mesh m;
  for (const Tri& t : tris) {
    int ids[3] = {t.a, t.b, t.c};
    int out[3];
    for (int k = 0; k < 3; ++k)
      out[k] = m.AddVertex(pos[ids[k]], nrm[ids[k]], u[ids[k]], v[ids[k]], bone[ids[k]]);
    m.AddTri(out[0], out[1], out[2], t.material);
  }
  m.ComputeNormals();
  return m;
}

// ---- Primitives ----

float Primitive::Distance(const V3& p) const {
  switch (kind) {
    // An estimate that scales the point by the radii; it is exact along the axes. With radii (2,
    // 1, 1) and q = (4, 0, 0), k0 = 2 and k1 = 1, giving 2. The radii must not be zero.
    case kEllipsoid: {
      V3 q = rot.Transposed() * (p - a);
      V3 k0v(q.x / radii.x, q.y / radii.y, q.z / radii.z);
      V3 k1v(q.x / (radii.x * radii.x), q.y / (radii.y * radii.y), q.z / (radii.z * radii.z));
      float k0 = Length(k0v), k1 = Length(k1v);
      // At the centre both lengths vanish and the quotient is undefined; the nearest surface there
      // is one smallest radius away.
      if (k1 < 1e-9f) return -std::min(radii.x, std::min(radii.y, radii.z));
      return k0 * (k0 - 1) / k1;
    }
    case kCone: {
      V3 ab = b - a;
      // t is the nearest point on the axis, held between the ends, which makes the caps round. The
      // floor on the divisor covers a == b. Halfway between radii 2 and 1, a point 4 from the axis
      // is at 4 - 1.5 = 2.5.
      float t = Saturate(Dot(p - a, ab) / std::max(Dot(ab, ab), 1e-9f));
      return Length(p - (a + ab * t)) - Mix(r1, r2, t);
    }
    case kBox: {
      V3 q = rot.Transposed() * (p - a);
      V3 d(std::fabs(q.x) - radii.x, std::fabs(q.y) - radii.y, std::fabs(q.z) - radii.z);
      V3 o(std::max(d.x, 0.f), std::max(d.y, 0.f), std::max(d.z, 0.f));
      // The first term measures outside points, the second gives a negative depth inside; one of
      // them is zero. Subtracting r1 grows the box with rounded edges.
      return Length(o) + std::min(std::max(d.x, std::max(d.y, d.z)), 0.f) - r1;
    }
    case kTorus: {
      V3 q = rot.Transposed() * (p - a);
      float ring = std::sqrt(q.x * q.x + q.y * q.y) - radii.x;
      return std::sqrt(ring * ring + q.z * q.z) - r1;
    }
  }
  return 1e9f;
}

namespace {

float SmoothMin(float a, float b, float k) {
  if (k <= 0) return std::min(a, b);
  // Where the inputs differ by k or more this is the plain minimum. The dip is deepest where they
  // are equal, at k / 4: for a = b = 1 and k = 0.4 the result is 0.9.
  float h = Saturate(0.5f + 0.5f * (b - a) / k);
  return Mix(b, a, h) - k * h * (1 - h);
}

}  // namespace

// Finds a sphere around the primitive, which SdfModel::Distance uses to skip it cheaply. It must
// run again if the shape's fields change after Add.
void Primitive::ComputeBound() {
  switch (kind) {
    case kEllipsoid:
      boundCentre = a;
      boundRadius = std::max(radii.x, std::max(radii.y, radii.z));
      break;
    case kCone:
      boundCentre = (a + b) * 0.5f;
      boundRadius = Length(b - a) * 0.5f + std::max(r1, r2);
      break;
    case kBox:
      boundCentre = a;
      boundRadius = Length(radii) + r1;
      break;
    case kTorus:
      boundCentre = a;
      boundRadius = radii.x + r1;
      break;
  }
}

int SdfModel::Add(const Primitive& p) {
  prims_.push_back(p);
  prims_.back().ComputeBound();
  return static_cast<int>(prims_.size()) - 1;
}

int SdfModel::Ellipsoid(const V3& c, const V3& r, float blend, int bone, int material,
                        const M3& rot) {
  Primitive p;
  p.kind = Primitive::kEllipsoid;
  p.a = c;
  p.radii = r;
  p.rot = rot;
  p.blend = blend;
  p.bone = bone;
  p.material = material;
  return Add(p);
}

int SdfModel::Cone(const V3& a, float r1, const V3& b, float r2, float blend, int bone,
                   int material) {
  Primitive p;
  p.kind = Primitive::kCone;
  p.a = a;
  p.b = b;
  p.r1 = r1;
  p.r2 = r2;
  p.blend = blend;
  p.bone = bone;
  p.material = material;
  return Add(p);
}

int SdfModel::Box(const V3& c, const V3& half, float blend, int bone, int material, const M3& rot) {
  Primitive p;
  p.kind = Primitive::kBox;
  p.a = c;
  p.radii = half;
  p.r1 = 0;
  p.rot = rot;
  p.blend = blend;
  p.bone = bone;
  p.material = material;
  return Add(p);
}

int SdfModel::Torus(const V3& c, float ring, float r, float blend, int bone, int material,
                    const M3& rot) {
  Primitive p;
  p.kind = Primitive::kTorus;
  p.a = c;
  // The ring radius travels in radii.x and the tube radius in r1; Distance and ComputeBound read
  // them from there.
  p.radii = V3(ring, 0, 0);
  p.r1 = r;
  p.rot = rot;
  p.blend = blend;
  p.bone = bone;
  p.material = material;
  return Add(p);
}

float SdfModel::Distance(const V3& p) const {
  float d = 1e9f;
  for (const Primitive& q : prims_) {
    // A primitive farther than the blend radius beyond the current distance leaves the
    // smooth union unchanged (the smooth minimum is then the plain minimum).
    if (!q.subtract && Length(p - q.boundCentre) - q.boundRadius - q.blend >= d) continue;
    // Primitives combine in the order they were added, so a subtracting one carves only what came
    // before it. Negating d turns the minimum into a maximum: d = -2 and e = -0.5 without blending
    // give 0.5, which is outside.
    float e = q.Distance(p);
    if (q.subtract)
      d = -SmoothMin(-d, e, q.blend);
    else
      d = SmoothMin(d, e, q.blend);
  }
  // Clips cut after all the primitives, with a hard edge, and remove the side the normal points
  // to. The normal must have unit length for the result to stay a distance.
  for (const Clip& c : clips_) d = std::max(d, Dot(p - c.point, c.normal));
  return d;
}

const Primitive& SdfModel::Nearest(const V3& p) const {
  int best = 0;
  float bestD = 1e9f;
  for (std::size_t i = 0; i < prims_.size(); ++i) {
    // Carving shapes own no surface, so a carved wall takes the bone and material of the closest
    // solid. Distances are signed, so the deepest one wins in an overlap, and a tie goes to the
    // earlier. The model needs at least one primitive.
    if (prims_[i].subtract) continue;
    float d = prims_[i].Distance(p);
    if (d < bestD) {
      bestD = d;
      best = static_cast<int>(i);
    }
  }
  return prims_[best];
}

// ---- Surface nets ----

namespace {

V3 Gradient(const SdfModel& m, const V3& p, float h) {
  V3 g(m.Distance(p + V3(h, 0, 0)) - m.Distance(p - V3(h, 0, 0)),
       m.Distance(p + V3(0, h, 0)) - m.Distance(p - V3(0, h, 0)),
       m.Distance(p + V3(0, 0, h)) - m.Distance(p - V3(0, 0, h)));
  return g / (2 * h);
}

Mesh SurfaceNets(const SdfModel& model, const V3& lo, const V3& hi, float cell) {
  // Counts grid points, not cells: a span of 10 with cell 4 gives 3 + 1 = 4 points, the last at
  // 12, so the grid reaches hi or passes it.
  int nx = static_cast<int>(std::ceil((hi.x - lo.x) / cell)) + 1;
  int ny = static_cast<int>(std::ceil((hi.y - lo.y) / cell)) + 1;
  int nz = static_cast<int>(std::ceil((hi.z - lo.z) / cell)) + 1;
  auto gi = [&](int i, int j, int k) { return (std::size_t(k) * ny + j) * nx + i; };
  auto gp = [&](int i, int j, int k) {
    return V3(lo.x + i * cell, lo.y + j * cell, lo.z + k * cell);
  };
  std::vector<float> field(std::size_t(nx) * ny * nz);
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) field[gi(i, j, k)] = model.Distance(gp(i, j, k));

  Mesh mesh;
  // One vertex per cell that the surface crosses; cells indexed like their lowest corner.
  std::vector<int> cellVertex(field.size(), -1);
  static const int corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0},
                                    {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
  static const int edges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                                   {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
  for (int k = 0; k + 1 < nz; ++k)
    for (int j = 0; j + 1 < ny; ++j)
      for (int i = 0; i + 1 < nx; ++i) {
        float f[8];
        bool anyIn = false, anyOut = false;
        for (int c = 0; c < 8; ++c) {
          f[c] = field[gi(i + corners[c][0], j + corners[c][1], k + corners[c][2])];
          (f[c] < 0 ? anyIn : anyOut) = true;
        }
        if (!anyIn || !anyOut) continue;
        V3 sum(0, 0, 0);
        int count = 0;
        for (const auto& e : edges) {
          float a = f[e[0]], b = f[e[1]];
          if ((a < 0) == (b < 0)) continue;
          // The signs differ here, so the divisor cannot be zero. Values -1 and 3 put the crossing
          // at a quarter of the edge.
          float t = a / (a - b);
          V3 pa(float(corners[e[0]][0]), float(corners[e[0]][1]), float(corners[e[0]][2]));
          V3 pb(float(corners[e[1]][0]), float(corners[e[1]][1]), float(corners[e[1]][2]));
          sum += Lerp(pa, pb, t);
          ++count;
        }
        V3 p = gp(i, j, k) + (sum / float(count)) * cell;
        // Pull the averaged point onto the surface, staying inside its cell.
        for (int it = 0; it < 2; ++it) {
          V3 g = Gradient(model, p, cell * 0.25f);
          float gg = Dot(g, g);
          if (gg < 1e-12f) break;
          // A Newton step along the gradient; dividing by its squared length corrects for fields
          // that are not true distances.
          V3 q = p - g * (model.Distance(p) / gg);
          V3 c0 = gp(i, j, k);
          q.x = Clamp(q.x, c0.x, c0.x + cell);
          q.y = Clamp(q.y, c0.y, c0.y + cell);
          q.z = Clamp(q.z, c0.z, c0.z + cell);
          p = q;
        }
        // Normals come from the field and not from the triangles, so they stay smooth even on a
        // coarse grid. The texture coordinates are left at zero.
        V3 n = Normalized(Gradient(model, p, cell * 0.35f));
        cellVertex[gi(i, j, k)] = mesh.AddVertex(p, n, 0, 0, model.Nearest(p).bone);
      }

  auto quad = [&](int v0, int v1, int v2, int v3, bool flip) {
    // A cell beyond the grid has no vertex, so its quads are dropped and the mesh is left open
    // there. The bounds should enclose the surface with some margin.
    if (v0 < 0 || v1 < 0 || v2 < 0 || v3 < 0) return;
    // Swapping two opposite corners reverses the winding, so that triangles face from negative to
    // positive field values, that is, outwards.
    if (flip) std::swap(v1, v3);
    // Split along the shorter diagonal for rounder shapes.
    float d02 = Length(mesh.pos[v0] - mesh.pos[v2]);
    float d13 = Length(mesh.pos[v1] - mesh.pos[v3]);
    if (d02 <= d13) {
      mesh.AddTri(v0, v1, v2, 0);
      mesh.AddTri(v0, v2, v3, 0);
    } else {
      mesh.AddTri(v1, v2, v3, 0);
      mesh.AddTri(v1, v3, v0, 0);
    }
  };
  auto cv = [&](int i, int j, int k) {
    if (i < 0 || j < 0 || k < 0 || i + 1 >= nx || j + 1 >= ny || k + 1 >= nz) return -1;
    return cellVertex[gi(i, j, k)];
  };
  for (int k = 0; k < nz; ++k)
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        // A sign change along a grid edge yields one quad joining the four cells around it. Each
        // point looks only in the positive directions, so an edge is visited once.
        float f0 = field[gi(i, j, k)];
        if (i + 1 < nx) {
          float f1 = field[gi(i + 1, j, k)];
          if ((f0 < 0) != (f1 < 0))
            quad(cv(i, j - 1, k - 1), cv(i, j, k - 1), cv(i, j, k), cv(i, j - 1, k), f1 < 0);
        }
        if (j + 1 < ny) {
          float f1 = field[gi(i, j + 1, k)];
          if ((f0 < 0) != (f1 < 0))
            quad(cv(i - 1, j, k - 1), cv(i - 1, j, k), cv(i, j, k), cv(i, j, k - 1), f1 < 0);
        }
        if (k + 1 < nz) {
          float f1 = field[gi(i, j, k + 1)];
          if ((f0 < 0) != (f1 < 0))
            quad(cv(i - 1, j - 1, k), cv(i, j - 1, k), cv(i, j, k), cv(i - 1, j, k), f1 < 0);
        }
      }
  return mesh;
}

// Drops vertices no triangle uses and renumbers.
void Compact(Mesh* m) {
  std::vector<int> map(m->pos.size(), -1);
  Mesh out;
  for (Tri& t : m->tris) {
    for (int* id : {&t.a, &t.b, &t.c}) {
      // Vertices are numbered in order of first use. The triangle indices are rewritten in place,
      // while the vertex data is still read from the old arrays.
      if (map[*id] < 0)
        map[*id] = out.AddVertex(m->pos[*id], m->nrm[*id], m->u[*id], m->v[*id], m->bone[*id]);
      *id = map[*id];
    }
  }
  out.tris = m->tris;
  *m = std::move(out);
}

}  // namespace

Mesh Polygonise(const SdfModel& model, const V3& lo, const V3& hi, int maxTriangles,
                float finestCell) {
  // A coarse pass predicts the cell size (triangles scale with 1 / cell^2); then the
  // finest size within the budget is found from there.
  float coarse = finestCell * 2.5f;
  Mesh mesh = SurfaceNets(model, lo, hi, coarse);
  // With a budget of 1000, a coarse count of 4000 doubles the cell and 2% is added as margin. The
  // result is not allowed below finestCell, and maxTriangles must be positive.
  float cell =
      std::max(finestCell, coarse * std::sqrt(float(mesh.tris.size()) / maxTriangles) * 1.02f);
  for (int attempt = 0; attempt < 40; ++attempt) {
    mesh = SurfaceNets(model, lo, hi, cell);
    if (static_cast<int>(mesh.tris.size()) <= maxTriangles) break;
    float ratio = std::sqrt(float(mesh.tris.size()) / float(maxTriangles));
    // Grows by at least 2% each time, so the search moves on even when the count is barely over
    // budget. If no attempt fits, the last mesh is kept.
    cell *= std::max(1.02f, ratio * 1.01f);
  }
  Compact(&mesh);
  for (Tri& t : mesh.tris) {
    // The material is chosen at the centroid, because a triangle carries just one while its
    // corners may lie nearest to different primitives.
    V3 c = (mesh.pos[t.a] + mesh.pos[t.b] + mesh.pos[t.c]) / 3.0f;
    t.material = model.Nearest(c).material;
  }
  return mesh;
}

}  // namespace kv::assetgen
