// Cylinders and boxes built from lofts. Depends on shapes.h.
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

}  // namespace kv::assetgen
