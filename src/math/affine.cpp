// Arithmetic of the 3x4 bone matrices and quaternions.
#include "math/affine.h"

#include <cmath>

namespace kv {

// Each axis is tested on its own, so this is a box test, not a distance test. A NaN in either
// vector makes the result false.
bool NearlyEqual3(const Vec3& a, const Vec3& b) {
  return std::fabs(a.x - b.x) <= 0.001f && std::fabs(a.y - b.y) <= 0.001f &&
         std::fabs(a.z - b.z) <= 0.001f;
}

void ConcatAffine(const Affine3x4& a, const Affine3x4& b, Affine3x4& out) {
  // Built in a local because out may be a or b, and later elements still read their rows and
  // columns.
  Affine3x4 r;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      r.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j];
    }
    // The unstored fourth row counts as (0, 0, 0, 1), so a's translation enters column 3 only.
    // With no rotation, x translations 5 in a and 2 in b give 2 + 5 = 7.
    r.m[i][3] += a.m[i][3];
  }
  out = r;
}

void TransformPointAffine(const Vec3& p, const Affine3x4& m, Vec3& out) {
  const Vec3 in = p;
  out = {m.m[0][0] * in.x + m.m[0][1] * in.y + m.m[0][2] * in.z + m.m[0][3],
         m.m[1][0] * in.x + m.m[1][1] * in.y + m.m[1][2] * in.z + m.m[1][3],
         m.m[2][0] * in.x + m.m[2][1] * in.y + m.m[2][2] * in.z + m.m[2][3]};
}

// Reads m by columns where TransformPointAffine reads rows. Column 3 is not used, so v is treated
// as a direction; for a point, subtract m's translation first.
void InverseRotateAffine(const Vec3& v, const Affine3x4& m, Vec3& out) {
  const Vec3 in = v;
  out = {in.x * m.m[0][0] + in.y * m.m[1][0] + in.z * m.m[2][0],
         in.x * m.m[0][1] + in.y * m.m[1][1] + in.z * m.m[2][1],
         in.x * m.m[0][2] + in.y * m.m[1][2] + in.z * m.m[2][2]};
}

void EulerToQuat(const Vec3& angles, Quat& q) {
  // The half-angle products below apply the x turn first, then y, then z. Angles (0, 0, pi/2) give
  // z = w = 0.7071, which QuatToAffine turns into a matrix taking +X to +Y.
  const double sx = std::sin(angles.x * 0.5), cx = std::cos(angles.x * 0.5);
  const double sy = std::sin(angles.y * 0.5), cy = std::cos(angles.y * 0.5);
  const double sz = std::sin(angles.z * 0.5), cz = std::cos(angles.z * 0.5);
  q.x = static_cast<float>(sx * cy * cz - cx * sy * sz);
  q.y = static_cast<float>(cx * sy * cz + sx * cy * sz);
  q.z = static_cast<float>(cx * cy * sz - sx * sy * cz);
  q.w = static_cast<float>(cx * cy * cz + sx * sy * sz);
}

// q must be of unit length; it is not normalised here, and another length would give a matrix that
// is not a pure rotation.
void QuatToAffine(const Quat& q, Affine3x4& m) {
  const float x = q.x, y = q.y, z = q.z, w = q.w;
  m.m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
  m.m[0][1] = 2.0f * x * y - 2.0f * z * w;
  m.m[0][2] = 2.0f * x * z + 2.0f * w * y;
  m.m[1][0] = 2.0f * x * y + 2.0f * z * w;
  m.m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
  m.m[1][2] = 2.0f * y * z - 2.0f * x * w;
  m.m[2][0] = 2.0f * x * z - 2.0f * w * y;
  m.m[2][1] = 2.0f * y * z + 2.0f * x * w;
  m.m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
}

void SlerpQuat(const Quat& p_in, Quat& q, float t, Quat& out) {
  const Quat p = p_in;  // out may be p
  float pv[4] = {p.x, p.y, p.z, p.w};
  float qv[4] = {q.x, q.y, q.z, q.w};

  // q and -q are the same rotation, so the one with the smaller squared distance to p gives the
  // shorter arc. For p = (0, 0, 0, 1) and q = (0, 0, 0, -1), a = 4 and b = 0, so q is flipped.
  double a = 0.0, b = 0.0;
  for (int i = 0; i < 4; ++i) {
    a += (pv[i] - qv[i]) * (pv[i] - qv[i]);
    b += (pv[i] + qv[i]) * (pv[i] + qv[i]);
  }
  if (a > b) {
    for (float& c : qv) c = -c;
    q = {qv[0], qv[1], qv[2], qv[3]};
  }

  double cosom = 0.0;
  for (int i = 0; i < 4; ++i) cosom += pv[i] * qv[i];

  float r[4];
  if (1.0 + cosom > 1e-8) {
    double sp, sq;
    // Nearly equal quaternions take the linear weights, since sinom would approach zero as a
    // divisor and a cosine rounded above 1 would make acos NaN.
    if (1.0 - cosom > 1e-8) {
      const double omega = std::acos(cosom);
      const double sinom = std::sin(omega);
      sp = std::sin((1.0 - t) * omega) / sinom;
      sq = std::sin(t * omega) / sinom;
    } else {
      sp = 1.0 - t;
      sq = t;
    }
    for (int i = 0; i < 4; ++i) r[i] = static_cast<float>(sp * pv[i] + sq * qv[i]);
  } else {
    // Opposite quaternions: interpolate toward a perpendicular one instead.
    const float perp[4] = {-p.y, p.x, -p.w, p.z};
    const double half_pi = 1.5707963267948966;
    const double sp = std::sin((1.0 - t) * half_pi);
    const double sq = std::sin(t * half_pi);
    for (int i = 0; i < 3; ++i) r[i] = static_cast<float>(sp * pv[i] + sq * perp[i]);
    r[3] = perp[3];
  }
  out = {r[0], r[1], r[2], r[3]};
}

}  // namespace kv
