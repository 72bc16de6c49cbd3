// Explicit mesh primitives for the rigid models (vehicles, ice): cylinders, boxes and
// lofts through cross-sections. All follow mesh.h's outward winding.
#pragma once

#include <cstdint>
#include <vector>

#include "mesh.h"

namespace kv::assetgen {

// A closed cylinder (or cone when r0 != r1) from a to b.
void AddCylinder(Mesh* m, const V3& a, const V3& b, float r0, float r1, int segments, int material);
// A box with half extents h, turned by rot, about centre c.
void AddBox(Mesh* m, const V3& c, const V3& h, int material, const M3& rot = M3());

// The blur of a spinning rotor or propeller. The meshes draw without blending, so the
// see-through disc is built from geometry: thin concentric rings (the blades' blur at
// each radius) with gaps between, and a few streaks, each a solid leading sector with
// thinner ones trailing, at uneven angles so a spin of any step per frame reads as
// turning rather than as a frozen cross. Both faces are built (seen from above and
// below); texture u runs from the hub (0) to the tip (1), v is 0.25 on the rings and 0.75
// on the streaks.
struct SpinDisc {
  V3 centre, axis;
  float inner = 1, outer = 10;
  int rings = 6;  // 0: no rings, the streaks alone
  float ringFill = 0.3f;  // solid share of each ring's band
  int segments = 48;
  std::vector<float> streaks;  // angles of the leading edges
  float streakWidth = 0.12f;   // radians
  int material = 0;
  // Share of each inner ring's round that is drawn (the rim stays whole), in dashes of uneven length at uneven
  // places (1: whole rings). Broken, staggered rings read as a hazy blur, not a wheel.
  float dashFill = 1;
  std::uint32_t seed = 1;
  // When above 0: each streak trails a solid wedge of this many steps over twelve
  // streak widths, each starting further out than the one before (the tip moves fastest,
  // so its blur is the longest) and paler (v from 0.5 to 1): a blade's blur instead of
  // three full-length copies.
  int fan = 0;
};
void AddSpinDisc(Mesh* m, const SpinDisc& d);

// A loft: rings of equal point count, each ring a closed loop listed counter-clockwise
// when seen looking along the loft's direction of travel from its start (so faces point
// out). Ends are closed with fans when capStart/capEnd. material(i, j) picks the
// material of the face between rings i, i+1 and points j, j+1.
template <typename MaterialFn>
void AddLoft(Mesh* m, const std::vector<std::vector<V3>>& rings, bool capStart, bool capEnd,
             MaterialFn material) {
  int n = static_cast<int>(rings[0].size());
  int base = static_cast<int>(m->pos.size());
  for (const auto& ring : rings)
    for (const V3& p : ring) m->AddVertex(p, V3(0, 1, 0));
  for (int i = 0; i + 1 < static_cast<int>(rings.size()); ++i)
    for (int j = 0; j < n; ++j) {
      int a = base + i * n + j, b = base + i * n + (j + 1) % n;
      int c = a + n, d = b + n;
      int mat = material(i, j);
      m->AddTri(a, b, c, mat);
      m->AddTri(b, d, c, mat);
    }
  auto cap = [&](int ring, bool reverse) {
    V3 centre(0, 0, 0);
    for (const V3& p : rings[ring]) centre += p;
    centre = centre / float(n);
    int c = m->AddVertex(centre, V3(0, 1, 0));
    for (int j = 0; j < n; ++j) {
      int a = base + ring * n + j, b = base + ring * n + (j + 1) % n;
      if (reverse)
        m->AddTri(c, b, a, material(ring == 0 ? 0 : ring - 1, j));
      else
        m->AddTri(c, a, b, material(ring == 0 ? 0 : ring - 1, j));
    }
  };
  if (capStart) cap(0, true);
  if (capEnd) cap(static_cast<int>(rings.size()) - 1, false);
}

}  // namespace kv::assetgen
