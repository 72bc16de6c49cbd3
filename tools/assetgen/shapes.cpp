// Cylinders and boxes built from lofts, and the spinning discs. Depends on shapes.h.
#include "shapes.h"

#include <cmath>

namespace kv::assetgen {

void AddCylinder(Mesh* m, const V3& a, const V3& b, float r0, float r1, int segments,
                 int material) {
  V3 axis = Normalized(b - a);
  V3 helper = std::fabs(axis.y) < 0.9f ? V3(0, 1, 0) : V3(1, 0, 0);
  V3 x = Normalized(Cross(helper, axis));
  V3 y = Cross(axis, x);
  std::vector<std::vector<V3>> rings(2);
  for (int j = 0; j < segments; ++j) {
    float t = 2 * kPi * j / segments;
    V3 d = x * std::cos(t) + y * std::sin(t);
    rings[0].push_back(a + d * r0);
    rings[1].push_back(b + d * r1);
  }
  AddLoft(m, rings, true, true, [&](int, int) { return material; });
}

void AddBox(Mesh* m, const V3& c, const V3& h, int material, const M3& rot) {
  // A box is a loft of two square rings along X.
  std::vector<std::vector<V3>> rings(2);
  const float ys[4] = {-1, 1, 1, -1}, zs[4] = {-1, -1, 1, 1};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j)
      rings[i].push_back(c + rot * V3((i == 0 ? -1 : 1) * h.x, ys[j] * h.y, zs[j] * h.z));
  AddLoft(m, rings, true, true, [&](int, int) { return material; });
}

void AddSpinDisc(Mesh* m, const SpinDisc& d) {
  V3 n = Normalized(d.axis);
  V3 helper = std::fabs(n.y) < 0.9f ? V3(0, 1, 0) : V3(1, 0, 0);
  V3 x = Normalized(Cross(helper, n));
  V3 y = Cross(n, x);
  // A flat sector between radii r0, r1 and angles a0, a1, facing +n (lifted by off) or -n.
  auto sector = [&](float r0, float r1, float a0, float a1, float off, float v) {
    for (int side = 0; side < 2; ++side) {
      V3 lift = n * (side == 0 ? off : -off);
      auto at = [&](float r, float a) {
        return d.centre + lift + (x * std::cos(a) + y * std::sin(a)) * r;
      };
      float u0 = r0 / d.outer, u1 = r1 / d.outer;
      int i0 = m->AddVertex(at(r0, a0), n, u0, v), o0 = m->AddVertex(at(r1, a0), n, u1, v);
      int o1 = m->AddVertex(at(r1, a1), n, u1, v), i1 = m->AddVertex(at(r0, a1), n, u0, v);
      if (side == 0) {
        m->AddTri(i0, o0, o1, d.material);
        m->AddTri(i0, o1, i1, d.material);
      } else {
        m->AddTri(i0, o1, o0, d.material);
        m->AddTri(i0, i1, o1, d.material);
      }
    }
  };
  float band = d.rings > 0 ? (d.outer - d.inner) / d.rings : 0;
  Rng rng(d.seed);
  const float step = 2 * kPi / d.segments;
  for (int k = 0; k < d.rings; ++k) {
    // The outermost ring sits on the tip, whole, so the disc's rim reads.
    float r1 = d.inner + band * (k + 1), r0 = r1 - band * d.ringFill;
    if (d.dashFill >= 1 || k + 1 == d.rings) {
      for (int s = 0; s < d.segments; ++s) sector(r0, r1, step * s, step * (s + 1), 0, 0.25f);
      continue;
    }
    // Dashes of one to four segments, each followed by a gap that keeps the ring's share.
    float a = rng.Range(0, 2 * kPi), end = a + 2 * kPi;
    while (a < end) {
      int dash = 1 + static_cast<int>(rng.Unit() * 3.99f);
      for (int s = 0; s < dash && a < end; ++s, a += step) sector(r0, r1, a, a + step, 0, 0.25f);
      a += step * dash * (1 - d.dashFill) / d.dashFill * rng.Range(0.5f, 1.5f);
    }
  }
  if (d.fan > 0) {
    // Each blade's blur: a solid wedge behind the blade, its inner edge receding toward
    // the tip the further back it lies, its colour fading (texture v from 0.5 to 1).
    const float span = d.streakWidth * 12;
    for (float a : d.streaks) {
      sector(d.inner, d.outer, a, a + d.streakWidth, 0.02f, 0.5f);
      for (int k = 0; k < d.fan; ++k) {
        float f0 = float(k) / d.fan, f1 = float(k + 1) / d.fan;
        float r0 = d.inner + (d.outer - d.inner) * (0.08f + 0.8f * std::pow(f1, 1.3f));
        sector(r0, d.outer, a - span * f1, a - span * f0, 0.02f, 0.5f + 0.5f * f1);
      }
    }
    return;
  }
  // Each streak: the blade's leading sector and three fading copies trailing it.
  const float trail[][2] = {{0, 1}, {-2.2f, 0.45f}, {-4.0f, 0.3f}, {-5.6f, 0.2f}};
  for (float a : d.streaks)
    for (const auto& t : trail) {
      float a0 = a + t[0] * d.streakWidth;
      sector(d.inner, d.outer, a0, a0 + t[1] * d.streakWidth, 0.02f, 0.75f);
    }
}

}  // namespace kv::assetgen
