// Triangle meshes as the generator builds them, before they are written as model or
// X files, and the signed-distance modelling that produces the organic ones.
//
// Convention: a triangle (a, b, c) is front-facing when Cross(b - a, c - a) points out
// of the surface in the mesh's own axes. The writers convert to each file's winding.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "gen_math.h"

namespace kv::assetgen {

struct Tri {
  int a, b, c;
  int material;
};

struct Mesh {
  std::vector<V3> pos;
  std::vector<V3> nrm;
  std::vector<float> u, v;  // texture coordinates, one pair per vertex
  std::vector<int> bone;    // owning bone per vertex (models only)
  std::vector<Tri> tris;

  int AddVertex(const V3& p, const V3& n, float tu = 0, float tv = 0, int b = 0);
  void AddTri(int a, int b, int c, int material) { tris.push_back({a, b, c, material}); }
  // Appends another mesh, offsetting its indices.
  void Append(const Mesh& other);
  // Face normals averaged per vertex (area weighted).
  void ComputeNormals();
  // Gives every triangle its own three vertices (flat shading after normal recomputation).
  Mesh Unwelded() const;
};

// ---- Signed-distance modelling ----

// One solid primitive; negative distance inside.
struct Primitive {
  enum Kind { kEllipsoid, kCone, kBox, kTorus } kind = kEllipsoid;
  V3 a, b;               // ellipsoid: centre; cone: end points; box: centre
  V3 radii;              // ellipsoid radii (in its own axes); box half extents; torus radii.x ring
  float r1 = 1, r2 = 1;  // cone radii at a and b
  M3 rot;                // ellipsoid/box axes (columns are its local axes in the model)
  float blend = 1;       // smooth-union radius with what came before
  bool subtract = false;
  int bone = 0;
  int material = 0;
  float Distance(const V3& p) const;
  // A sphere holding the primitive, so far primitives can be skipped exactly.
  V3 boundCentre;
  float boundRadius = 0;
  void ComputeBound();
};

class SdfModel {
 public:
  // Returns the index of the added primitive.
  int Add(const Primitive& p);
  int Ellipsoid(const V3& c, const V3& r, float blend, int bone, int material,
                const M3& rot = M3());
  int Cone(const V3& a, float r1, const V3& b, float r2, float blend, int bone, int material);
  int Box(const V3& c, const V3& half, float blend, int bone, int material, const M3& rot = M3());
  // A ring of tube radius r around the local Z axis of rot.
  int Torus(const V3& c, float ring, float r, float blend, int bone, int material, const M3& rot);
  // Cuts the solid to the half-space Dot(p - point, normal) <= 0.
  void ClipPlane(const V3& point, const V3& normal) { clips_.push_back({point, normal}); }

  float Distance(const V3& p) const;
  // The non-subtracting primitive nearest to p (its bone and material describe p).
  const Primitive& Nearest(const V3& p) const;
  std::vector<Primitive>& Primitives() { return prims_; }

 private:
  struct Clip {
    V3 point, normal;
  };
  std::vector<Primitive> prims_;
  std::vector<Clip> clips_;
};

// Polygonises the zero set inside [lo, hi] with surface nets, choosing the finest
// cell size that keeps the result within maxTriangles. Vertices get SDF-gradient
// normals, the nearest primitive's bone; triangles the nearest primitive's material.
Mesh Polygonise(const SdfModel& model, const V3& lo, const V3& hi, int maxTriangles,
                float finestCell);

}  // namespace kv::assetgen
