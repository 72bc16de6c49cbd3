// 3x4 affine matrices and quaternions for the bone transforms of skeletal
// animation.
//
// Affine3x4 is column-vector convention: m[row][0..2] is the rotation,
// m[row][3] the translation. Float triples (points, vectors, Euler angles)
// are passed as Vec3. Outputs are written through the last parameter, and
// every function is safe when an output is also one of its inputs.
// Depends on vec3.h.
#pragma once

#include "math/vec3.h"

namespace kv {

struct Affine3x4 {
  float m[3][4] = {};
};

// x, y, z, then w.
struct Quat {
  float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

// True when no component differs by more than 0.001.
bool NearlyEqual3(const Vec3& a, const Vec3& b);

// out = a * b: rotation a.R * b.R, translation a.R * b.t + a.t.
void ConcatAffine(const Affine3x4& a, const Affine3x4& b, Affine3x4& out);

// out = m.R * p + m.t.
void TransformPointAffine(const Vec3& p, const Affine3x4& m, Vec3& out);

// out = transpose(m.R) * v: undoes the rotation of an orthonormal m.
void InverseRotateAffine(const Vec3& v, const Affine3x4& m, Vec3& out);

// Angles about x, y, z in radians to a unit quaternion.
void EulerToQuat(const Vec3& angles, Quat& q);

// Writes the rotation columns 0-2 of m; column 3 is left as it was.
void QuatToAffine(const Quat& q, Affine3x4& m);

// Spherical interpolation from p (t = 0) to q (t = 1). q is negated in place
// when that brings it nearer to p, so callers see the aligned q afterwards.
void SlerpQuat(const Quat& p, Quat& q, float t, Quat& out);

}  // namespace kv
