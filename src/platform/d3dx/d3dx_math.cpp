// Float matrix helpers (row-vector, left-handed). Computation in double where it
// costs nothing and keeps inverses of near-singular frames steadier.
#include "platform/d3dx/d3dx_math.h"

#include <cmath>
#include <utility>

namespace kv {

// Every builder below starts from this same Matrix{} value and sets just the cells that differ, so
// a cell it leaves alone, such as m[3][3] in scaling and translation, keeps the value it has here.
Matrix* MatrixIdentity(Matrix* out) {
  *out = Matrix{};
  return out;
}

Matrix* MatrixPerspectiveFovLH(Matrix* out, float fovY, float aspect, float zn, float zf) {
  Matrix r{};
  // Cotangent of half the angle: a 90 degree fovY gives 1, and an aspect of 2 then makes xScale
  // 0.5. aspect must not be zero and zn must differ from zf, since both end up in divisors.
  float yScale = 1.0f / std::tan(fovY / 2.0f);
  float xScale = yScale / aspect;
  r.m[0][0] = xScale;
  r.m[1][1] = yScale;
  // With zn = 1 and zf = 101 this is 1.01 and m[3][2] is -1.01, so after the divide by w, z = 1
  // lands on depth 0 and z = 101 on depth 1.
  r.m[2][2] = zf / (zf - zn);
  r.m[2][3] = 1.0f;
  r.m[3][2] = -zn * zf / (zf - zn);
  // Clears the diagonal so that w comes from m[2][3] alone and equals the view-space z.
  r.m[3][3] = 0.0f;
  *out = r;
  return out;
}

Matrix* MatrixLookAtLH(Matrix* out, const Vector3f& eye, const Vector3f& at, const Vector3f& up) {
  Vector3f z, x, y;
  Vec3Normalize(&z, at - eye);
  Vec3Normalize(&x, Cross(up, z));
  // Already unit length when z and x are, because they are perpendicular. If up is parallel to the
  // view direction, x and therefore y collapse to zero vectors.
  y = Cross(z, x);
  Matrix r{};
  // The axes go into columns, so a row vector times the matrix yields its dot product with each
  // axis.
  r.m[0][0] = x.x;
  r.m[0][1] = y.x;
  r.m[0][2] = z.x;
  r.m[1][0] = x.y;
  r.m[1][1] = y.y;
  r.m[1][2] = z.y;
  r.m[2][0] = x.z;
  r.m[2][1] = y.z;
  r.m[2][2] = z.z;
  // Moves the eye to the origin, measured along the new axes.
  r.m[3][0] = -Dot(x, eye);
  r.m[3][1] = -Dot(y, eye);
  r.m[3][2] = -Dot(z, eye);
  *out = r;
  return out;
}

Matrix* MatrixScaling(Matrix* out, float sx, float sy, float sz) {
  Matrix r{};
  r.m[0][0] = sx;
  r.m[1][1] = sy;
  r.m[2][2] = sz;
  *out = r;
  return out;
}

Matrix* MatrixTranslation(Matrix* out, float x, float y, float z) {
  Matrix r{};
  r.m[3][0] = x;
  r.m[3][1] = y;
  r.m[3][2] = z;
  *out = r;
  return out;
}

Matrix* MatrixMultiply(Matrix* out, const Matrix& a, const Matrix& b) {
  *out = Multiply(a, b);
  return out;
}

Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix& m) {
  // Gauss-Jordan elimination with partial pivoting on a double copy.
  double a[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      a[i][j] = m.m[i][j];
      // The right half starts as the identity and holds the inverse once the left half has been
      // reduced to the identity.
      a[i][j + 4] = (i == j) ? 1.0 : 0.0;
    }
  double det = 1.0;
  for (int col = 0; col < 4; ++col) {
    int pivot = col;
    for (int r = col + 1; r < 4; ++r)
      if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
    if (a[pivot][col] == 0.0) {
      if (determinant) *determinant = 0.0f;
      return nullptr;
    }
    if (pivot != col) {
      for (int j = 0; j < 8; ++j) std::swap(a[pivot][j], a[col][j]);
      // Swapping two rows flips the sign of the determinant, which is otherwise the product of the
      // pivots.
      det = -det;
    }
    double p = a[col][col];
    det *= p;
    for (int j = 0; j < 8; ++j) a[col][j] /= p;
    for (int r = 0; r < 4; ++r) {
      if (r == col || a[r][col] == 0.0) continue;
      // Copied first, because the loop overwrites a[r][col] when j reaches col; p above is a copy
      // for the same reason.
      double f = a[r][col];
      for (int j = 0; j < 8; ++j) a[r][j] -= f * a[col][j];
    }
  }
  if (determinant) *determinant = static_cast<float>(det);
  // out is first written here, after all reads of m, so the two may be the same matrix.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out->m[i][j] = static_cast<float>(a[i][j + 4]);
  return out;
}

Vector3f* Vec3Normalize(Vector3f* out, const Vector3f& v) {
  float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A NaN length fails this test too and gives the zero vector.
  if (len > 0.0f) {
    *out = {v.x / len, v.y / len, v.z / len};
  } else {
    *out = {0, 0, 0};
  }
  return out;
}

Vector3f Vec3TransformCoord(const Vector3f& v, const Matrix& m) {
  float x = v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0];
  float y = v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1];
  float z = v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2];
  float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
  // Affine matrices give w = 1 and need no divide; w = 0 returns the undivided sums instead of
  // dividing by zero.
  if (w != 1.0f && w != 0.0f) return {x / w, y / w, z / w};
  return {x, y, z};
}

// Leaves out the translation row and does not renormalise, so a scaling matrix changes the length
// of the result.
Vector3f Vec3TransformNormal(const Vector3f& v, const Matrix& m) {
  return {v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
          v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
          v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

}  // namespace kv
