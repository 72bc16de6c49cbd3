// Colour on the 0-255 scale per channel, and its packing into an ARGB word.
//
// Depends on nothing. The device takes packed words; the scene computes in
// floats and packs at the last moment.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kv {

struct Colour4 {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;

  constexpr Colour4() = default;
  constexpr Colour4(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}

  Colour4& Set(float r_, float g_, float b_, float a_) {
    r = r_;
    g = g_;
    b = b_;
    a = a_;
    return *this;
  }
  void Clear() { r = g = b = a = 0.0f; }
};

namespace detail {
// Truncates toward zero and keeps the low 8 bits; values no int can hold
// (and NaN) give 0 rather than undefined behaviour.
inline std::uint32_t ChannelByte(float v) {
  if (!(v > -2147483648.0f && v < 2147483648.0f)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(v)) & 0xFFu;
}
}  // namespace detail

// a * 2^24 + r * 2^16 + g * 2^8 + b, each channel truncated and masked to 8 bits.
inline std::uint32_t PackArgb(const Colour4& c) {
  return (detail::ChannelByte(c.a) << 24) | (detail::ChannelByte(c.r) << 16) |
         (detail::ChannelByte(c.g) << 8) | detail::ChannelByte(c.b);
}

// Adds the four values, then clamps each channel into [0, 255].
inline void AddClamped(Colour4& c, float dr, float dg, float db, float da) {
  c.r = std::clamp(c.r + dr, 0.0f, 255.0f);
  c.g = std::clamp(c.g + dg, 0.0f, 255.0f);
  c.b = std::clamp(c.b + db, 0.0f, 255.0f);
  c.a = std::clamp(c.a + da, 0.0f, 255.0f);
}
inline void AddClamped(Colour4& c, const Colour4& d) {
  AddClamped(c, d.r, d.g, d.b, d.a);
}

}  // namespace kv
