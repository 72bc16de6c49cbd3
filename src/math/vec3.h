// Three-component float vector and its free functions.
//
// A plain value, also the layout the device expects for a vector. Normalize
// has a length floor instead of a zero test so that a zero vector stays zero
// and nothing ever divides by zero. Depends on nothing but <cmath>.
#pragma once

#include <algorithm>
#include <cmath>

namespace kv {

struct Vec3 {
  float x = 0.0f, y = 0.0f, z = 0.0f;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  Vec3& Set(float x_, float y_, float z_) {
    x = x_;
    y = y_;
    z = z_;
    return *this;
  }
  void Clear() { x = y = z = 0.0f; }

  Vec3& operator+=(const Vec3& b) {
    x += b.x;
    y += b.y;
    z += b.z;
    return *this;
  }
  Vec3& operator-=(const Vec3& b) {
    x -= b.x;
    y -= b.y;
    z -= b.z;
    return *this;
  }
  Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
};

// --- Arithmetic -------------------------------------------------------------
inline Vec3 operator+(const Vec3& a, const Vec3& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(const Vec3& a, const Vec3& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vec3 operator-(const Vec3& a) {
  return {-a.x, -a.y, -a.z};
}
inline Vec3 operator*(const Vec3& a, float s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline Vec3 operator*(float s, const Vec3& a) {
  return a * s;
}
inline Vec3 operator/(const Vec3& a, float s) {
  return {a.x / s, a.y / s, a.z / s};
}
inline bool operator==(const Vec3& a, const Vec3& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z;
}
inline bool operator!=(const Vec3& a, const Vec3& b) {
  return !(a == b);
}

// --- Products and lengths ---------------------------------------------------
inline float Dot(const Vec3& a, const Vec3& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float Length(const Vec3& a) {
  return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
}
inline float Distance(const Vec3& a, const Vec3& b) {
  return Length(a - b);
}

// Shortest length divided by; a very short vector is scaled up by at most 10000.
constexpr float kNormalizeFloor = 0.0001f;

inline Vec3 Normalize(Vec3 v) {
  float length = Length(v);
  if (length < kNormalizeFloor) length = kNormalizeFloor;
  return {v.x / length, v.y / length, v.z / length};
}

// Angle in radians between two directions; the cosine is clamped so rounding
// cannot push acos outside its domain.
inline float AngleBetween(Vec3 a, Vec3 b) {
  float cosine = Dot(Normalize(a), Normalize(b));
  return std::acos(std::clamp(cosine, -1.0f, 1.0f));
}

}  // namespace kv
