// Double-precision 4x4 rotation matrix in the row-vector convention.
//
// Elements are addressed (row, column) with both indices 1..4, as the
// rotation formulas are written; row 4 would hold a translation but in this
// system the matrix only ever holds rotations. 64-bit throughout so frames
// turned incrementally for hours lose little precision. Depends on vec3.h.
#pragma once

#include "math/vec3.h"

namespace kv {

struct Mat4d {
  // e[0][*] and e[*][0] are never used.
  double e[5][5] = {};

  double& operator()(int row, int col) { return e[row][col]; }
  double operator()(int row, int col) const { return e[row][col]; }

  static Mat4d Zero() { return Mat4d{}; }
  static Mat4d Identity() {
    Mat4d m;
    for (int i = 1; i <= 4; ++i) m.e[i][i] = 1.0;
    return m;
  }
};

// R(i, j) = sum over k of a(i, k) * b(k, j).
Mat4d Multiply(const Mat4d& a, const Mat4d& b);

// Row vector times matrix, plus row 4; no division by a fourth component.
Vec3 TransformPoint(Vec3 p, const Mat4d& m);

// Rotation about the (normalised) axis. With TransformPoint it turns vectors
// about the axis by -angle in the right-hand sense: about +Y by pi/2,
// (1, 0, 0) goes to (0, 0, 1).
Mat4d MakeRotation(Vec3 axis, double angle);

}  // namespace kv
