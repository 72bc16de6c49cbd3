// Small deterministic maths for the reference device.
//
// The pixels must not depend on the C library's transcendental functions,
// whose last bits differ between versions; everything here is built from
// IEEE-exact operations (+, -, *, /, sqrt, floor, frexp, ldexp) only.
// Matrices follow the device's row-vector convention (v' = v * M).
#pragma once

#include <cmath>
#include <cstdint>

#include "platform/d3d_types.h"

namespace kv {
namespace ref {

// log2(x) for x > 0, absolute error below 1e-6.
inline float DetLog2(float x) {
  if (!(x > 0.0f)) return -128.0f;
  int e = 0;
  const double m = std::frexp(static_cast<double>(x), &e) * 2.0;  // [1, 2)
  const double s = (m - 1.0) / (m + 1.0);
  const double s2 = s * s;
  const double ln =
      2.0 * s * (1.0 + s2 * (1.0 / 3 + s2 * (1.0 / 5 + s2 * (1.0 / 7 + s2 * (1.0 / 9 + s2 / 11)))));
  return static_cast<float>((e - 1) + ln * 1.4426950408889634);
}

// 2^x, relative error below 1e-7 for |x| < 126.
inline float DetExp2(float x) {
  if (x < -126.0f) return 0.0f;
  if (x > 126.0f) x = 126.0f;
  const double n = std::floor(static_cast<double>(x));
  const double f = (x - n) * 0.6931471805599453;  // [0, ln 2)
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 12; ++k) {
    term = term * f / k;
    sum += term;
  }
  return static_cast<float>(std::ldexp(sum, static_cast<int>(n)));
}

// a^b for a >= 0 (0^0 = 1, as the lighting equations expect).
inline float DetPow(float a, float b) {
  if (b == 0.0f) return 1.0f;
  if (!(a > 0.0f)) return 0.0f;
  return DetExp2(b * DetLog2(a));
}

// cos(x) for any finite x.
inline float DetCos(float x) {
  const double twoPi = 6.283185307179586;
  double r = std::fmod(static_cast<double>(x), twoPi);
  if (r < 0) r += twoPi;
  if (r > 3.141592653589793) r = twoPi - r;  // cos is even about pi
  const double r2 = r * r;
  double term = 1.0, sum = 1.0;
  for (int k = 1; k <= 14; ++k) {
    term = -term * r2 / ((2 * k - 1) * (2 * k));
    sum += term;
  }
  return static_cast<float>(sum);
}

// The system's vector (math/vec3.h). Its Normalize keeps a length floor; the lighting
// here wants the exact unit vector (a multiply by 1 / length) and zero for zero.
inline Vec3 UnitOrZero(Vec3 a) {
  const float l = Length(a);
  return l > 0 ? a * (1.0f / l) : Vec3{};
}

// Point through the full 4x4 (w = 1 in, w dropped out).
inline Vec3 TransformPoint(Vec3 p, const Matrix& m) {
  return {p.x * m.m[0][0] + p.y * m.m[1][0] + p.z * m.m[2][0] + m.m[3][0],
          p.x * m.m[0][1] + p.y * m.m[1][1] + p.z * m.m[2][1] + m.m[3][1],
          p.x * m.m[0][2] + p.y * m.m[1][2] + p.z * m.m[2][2] + m.m[3][2]};
}

inline Vec3 TransformDirection(Vec3 d, const Matrix& m) {
  return {d.x * m.m[0][0] + d.y * m.m[1][0] + d.z * m.m[2][0],
          d.x * m.m[0][1] + d.y * m.m[1][1] + d.z * m.m[2][1],
          d.x * m.m[0][2] + d.y * m.m[1][2] + d.z * m.m[2][2]};
}

// Inverse transpose of the upper 3x3, the matrix that carries normals; zero if singular.
inline Matrix NormalMatrix(const Matrix& m) {
  const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
  const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
  const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
  const float A = e * i - f * h, B = f * g - d * i, C = d * h - e * g;
  const float det = a * A + b * B + c * C;
  Matrix r;
  if (det == 0.0f) {
    for (auto& row : r.m)
      for (float& v : row) v = 0;
    return r;
  }
  const float s = 1.0f / det;
  // Cofactor matrix divided by det = inverse transpose.
  r.m[0][0] = A * s;
  r.m[0][1] = B * s;
  r.m[0][2] = C * s;
  r.m[1][0] = (c * h - b * i) * s;
  r.m[1][1] = (a * i - c * g) * s;
  r.m[1][2] = (b * g - a * h) * s;
  r.m[2][0] = (b * f - c * e) * s;
  r.m[2][1] = (c * d - a * f) * s;
  r.m[2][2] = (a * e - b * d) * s;
  r.m[0][3] = r.m[1][3] = r.m[2][3] = 0;
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0;
  r.m[3][3] = 1;
  return r;
}

}  // namespace ref
}  // namespace kv
