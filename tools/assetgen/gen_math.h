// Small vector and random helpers for the asset generator.
//
// The generator's own additions to the system's math module (vector helpers, a
// rotation matrix, easing curves); nothing here touches files or devices.
// Randomness is a value (a seeded hash), so every run writes the same bytes.
#pragma once

#include <cmath>
#include <cstdint>

#include "math/vec3.h"

namespace kv::assetgen {

constexpr float kPi = 3.14159265358979f;

// The system's vector (math/vec3.h), under the short name the shape code uses.
using V3 = Vec3;

inline V3 Normalized(const V3& a) {
  float l = Length(a);
  return l > 1e-12f ? a / l : V3(0, 0, 1);
}
inline V3 Mul(const V3& a, const V3& b) {
  return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline V3 Lerp(const V3& a, const V3& b, float t) {
  return a + (b - a) * t;
}

inline float Clamp(float v, float lo, float hi) {
  return v < lo ? lo : (v > hi ? hi : v);
}
inline float Saturate(float v) {
  return Clamp(v, 0.0f, 1.0f);
}
inline float Mix(float a, float b, float t) {
  return a + (b - a) * t;
}
inline float SmoothStep(float e0, float e1, float x) {
  float t = Saturate((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// 3x3 rotation stored by rows; applied as column vectors (R * v).
struct M3 {
  float m[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  V3 operator*(const V3& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z,
            m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  M3 operator*(const M3& o) const {
    M3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        r.m[i][j] = m[i][0] * o.m[0][j] + m[i][1] * o.m[1][j] + m[i][2] * o.m[2][j];
    return r;
  }
  M3 Transposed() const {
    M3 r;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) r.m[i][j] = m[j][i];
    return r;
  }
};

// Right-handed rotation about a unit axis (Rodrigues).
inline M3 AxisAngle(const V3& axis, float angle) {
  V3 a = Normalized(axis);
  float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  M3 r;
  r.m[0][0] = t * a.x * a.x + c;
  r.m[0][1] = t * a.x * a.y - s * a.z;
  r.m[0][2] = t * a.x * a.z + s * a.y;
  r.m[1][0] = t * a.x * a.y + s * a.z;
  r.m[1][1] = t * a.y * a.y + c;
  r.m[1][2] = t * a.y * a.z - s * a.x;
  r.m[2][0] = t * a.x * a.z - s * a.y;
  r.m[2][1] = t * a.y * a.z + s * a.x;
  r.m[2][2] = t * a.z * a.z + c;
  return r;
}

// Rotation built from the angles the model format stores (the same composition the
// playback uses: the quaternion of half angles, roll about X, pitch about Y, yaw about Z).
inline M3 EulerMatrix(const V3& a) {
  float sx = std::sin(a.x * 0.5f), cx = std::cos(a.x * 0.5f);
  float sy = std::sin(a.y * 0.5f), cy = std::cos(a.y * 0.5f);
  float sz = std::sin(a.z * 0.5f), cz = std::cos(a.z * 0.5f);
  float qx = sx * cy * cz - cx * sy * sz;
  float qy = cx * sy * cz + sx * cy * sz;
  float qz = cx * cy * sz - sx * sy * cz;
  float qw = cx * cy * cz + sx * sy * sz;
  M3 r;
  r.m[0][0] = 1 - 2 * qy * qy - 2 * qz * qz;
  r.m[0][1] = 2 * qx * qy - 2 * qz * qw;
  r.m[0][2] = 2 * qx * qz + 2 * qw * qy;
  r.m[1][0] = 2 * qx * qy + 2 * qz * qw;
  r.m[1][1] = 1 - 2 * qx * qx - 2 * qz * qz;
  r.m[1][2] = 2 * qy * qz - 2 * qx * qw;
  r.m[2][0] = 2 * qx * qz - 2 * qw * qy;
  r.m[2][1] = 2 * qy * qz + 2 * qx * qw;
  r.m[2][2] = 1 - 2 * qx * qx - 2 * qy * qy;
  return r;
}

// Integer hash (a 32-bit avalanche mix); the base of every random choice.
inline std::uint32_t Hash32(std::uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}
inline std::uint32_t Hash3(int a, int b, int c, std::uint32_t seed) {
  std::uint32_t h = static_cast<std::uint32_t>(a) * 0x8da6b343U ^
                    static_cast<std::uint32_t>(b) * 0xd8163841U ^
                    static_cast<std::uint32_t>(c) * 0xcb1ab31fU ^ (seed * 0x9e3779b9U);
  return Hash32(h);
}
inline float HashUnit(std::uint32_t h) {
  return (h >> 8) * (1.0f / 16777216.0f);
}

// A seeded sequence of uniform numbers.
class Rng {
 public:
  explicit Rng(std::uint32_t seed) : state_(seed) {}
  std::uint32_t Next() { return Hash32(state_++ * 0x9e3779b9U + 0x632be5abU); }
  float Unit() { return HashUnit(Next()); }
  float Range(float lo, float hi) { return lo + (hi - lo) * Unit(); }

 private:
  std::uint32_t state_;
};

}  // namespace kv::assetgen
