// Matrix product, point transform and axis-angle rotation for Mat4d.
#include "math/mat4d.h"

#include <cmath>

namespace kv {

// With row vectors the product applies a first, then b.
Mat4d Multiply(const Mat4d& a, const Mat4d& b) {
  Mat4d r;
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) {
      double sum = 0.0;
      for (int k = 1; k <= 4; ++k) sum += a.e[i][k] * b.e[k][j];
      r.e[i][j] = sum;
    }
  }
  return r;
}

Vec3 TransformPoint(Vec3 p, const Mat4d& m) {
  // Widened so the products and sums run in 64 bits, with one rounding to float per component.
  const double x = p.x, y = p.y, z = p.z;
  return {static_cast<float>(x * m.e[1][1] + y * m.e[2][1] + z * m.e[3][1] + m.e[4][1]),
          static_cast<float>(x * m.e[1][2] + y * m.e[2][2] + z * m.e[3][2] + m.e[4][2]),
          static_cast<float>(x * m.e[1][3] + y * m.e[2][3] + z * m.e[3][3] + m.e[4][3])};
}

// The axis must not be zero: Normalize would keep it zero, leaving cos(angle) on the diagonal, a
// scaling. About +Z by pi/2, e[1][2] is -1, so (1, 0, 0) goes to (0, -1, 0).
Mat4d MakeRotation(Vec3 axis, double angle) {
  const Vec3 n = Normalize(axis);
  const double x = n.x, y = n.y, z = n.z;
  const double c = std::cos(angle), s = std::sin(angle), t = 1.0 - c;
  Mat4d r;
  r.e[1][1] = t * x * x + c;
  r.e[1][2] = t * x * y - s * z;
  r.e[1][3] = t * x * z + s * y;
  r.e[2][1] = t * x * y + s * z;
  r.e[2][2] = t * y * y + c;
  r.e[2][3] = t * y * z - s * x;
  r.e[3][1] = t * x * z - s * y;
  r.e[3][2] = t * y * z + s * x;
  r.e[3][3] = t * z * z + c;
  r.e[4][4] = 1.0;
  return r;
}

}  // namespace kv
