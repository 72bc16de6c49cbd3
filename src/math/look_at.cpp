// Left-handed look-at, rigid inverse and orientation rows.
#include "math/look_at.h"

#include <cmath>

namespace kv {

Vec3 UnitOrZero(Vec3 v) {
  // Squares are summed in double so that tiny inputs do not underflow: (1e-30, 0, 0) still becomes
  // (1, 0, 0).
  const double length = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                                  static_cast<double>(v.z) * v.z);
  if (length == 0.0) return {};
  return {static_cast<float>(v.x / length), static_cast<float>(v.y / length),
          static_cast<float>(v.z / length)};
}

Basis3 LookAtBasisLH(Vec3 eye, Vec3 at, Vec3 up) {
  Basis3 b;
  b.zAxis = UnitOrZero(at - eye);
  // When the cross product is zero, as with eye equal to at, xAxis and yAxis both come out zero
  // and the basis is no rotation.
  b.xAxis = UnitOrZero(Cross(up, b.zAxis));
  // Needs no normalising, because zAxis and xAxis are already unit and perpendicular.
  b.yAxis = Cross(b.zAxis, b.xAxis);
  return b;
}

Mat4d LookAtLH(Vec3 eye, Vec3 at, Vec3 up) {
  const Basis3 b = LookAtBasisLH(eye, at, up);
  const Vec3* axes[3] = {&b.xAxis, &b.yAxis, &b.zAxis};
  Mat4d m;
  for (int c = 1; c <= 3; ++c) {
    const Vec3& a = *axes[c - 1];
    m(1, c) = a.x;
    m(2, c) = a.y;
    m(3, c) = a.z;
    // Moves the eye to the origin. An eye at (0, 0, -5) looking at the origin gets m(4, 3) = 5,
    // putting the target 5 ahead.
    m(4, c) = -(static_cast<double>(a.x) * eye.x + static_cast<double>(a.y) * eye.y +
                static_cast<double>(a.z) * eye.z);
  }
  m(4, 4) = 1.0;
  return m;
}

Mat4d RowsToMatrix(const Basis3& rows) {
  const Vec3* axes[3] = {&rows.xAxis, &rows.yAxis, &rows.zAxis};
  Mat4d m;
  for (int r = 1; r <= 3; ++r) {
    m(r, 1) = axes[r - 1]->x;
    m(r, 2) = axes[r - 1]->y;
    m(r, 3) = axes[r - 1]->z;
  }
  m(4, 4) = 1.0;
  return m;
}

// Row 4 of m is not carried over, so any translation is dropped; InverseRigid fills it in
// afterwards.
Mat4d TransposeRotation(const Mat4d& m) {
  Mat4d r;
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) r(i, j) = m(j, i);
  }
  r(4, 4) = 1.0;
  return r;
}

Mat4d InverseRigid(const Mat4d& m) {
  Mat4d r = TransposeRotation(m);
  for (int j = 1; j <= 3; ++j) {
    double sum = 0.0;
    for (int k = 1; k <= 3; ++k) sum += m(4, k) * r(k, j);
    r(4, j) = -sum;
  }
  return r;
}

Mat4d ViewMatrix(const Transform& t) {
  return LookAtLH(t.position, t.position + t.axisZ, t.axisY);
}

// With the eye at the origin there is no translation, so the transpose alone is the inverse. The
// result leaves out t.position.
Mat4d OrientationMatrix(const Transform& t) {
  return TransposeRotation(LookAtLH(Vec3{}, t.axisZ, t.axisY));
}

}  // namespace kv
