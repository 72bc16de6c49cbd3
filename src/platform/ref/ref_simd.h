// Four-lane float and integer vectors for the reference device's pixel stage.
//
// Built on the compiler's vector extensions, so the same source runs on SSE2 or
// NEON; every lane does exactly the IEEE operations the scalar code would (no
// fused or reordered arithmetic), so results do not depend on the lane width.
#pragma once

#include <cstdint>
#include <cstring>

namespace kv {
namespace ref {

typedef float F4 __attribute__((vector_size(16)));
typedef std::int32_t I4 __attribute__((vector_size(16)));
typedef std::uint32_t U4 __attribute__((vector_size(16)));

typedef std::uint8_t U8x8 __attribute__((vector_size(8)));
typedef std::uint16_t U16x8 __attribute__((vector_size(16)));

// Per-channel a * b / 255, rounded, for two packed ARGB pixels (8 bytes) at once.
inline void Modulate2(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out) {
  U8x8 a8, b8;
  std::memcpy(&a8, a, 8);
  std::memcpy(&b8, b, 8);
  const U16x8 x = __builtin_convertvector(a8, U16x8) * __builtin_convertvector(b8, U16x8);
  const U16x8 t = x + 128;
  const U8x8 r = __builtin_convertvector((t + (t >> 8)) >> 8, U8x8);
  std::memcpy(out, &r, 8);
}

// Lerp() of the pixel stage for two pixel pairs at once: per channel
// (a (256 - f) + b f + 128) >> 8, f in 0..256 per pixel.
inline void Lerp2(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t f0,
                  std::uint32_t f1, std::uint32_t* out) {
  U8x8 a8, b8;
  std::memcpy(&a8, a, 8);
  std::memcpy(&b8, b, 8);
  const std::uint16_t g0 = static_cast<std::uint16_t>(256 - f0),
                      g1 = static_cast<std::uint16_t>(256 - f1);
  const std::uint16_t h0 = static_cast<std::uint16_t>(f0), h1 = static_cast<std::uint16_t>(f1);
  const U16x8 wa = {g0, g0, g0, g0, g1, g1, g1, g1}, wb = {h0, h0, h0, h0, h1, h1, h1, h1};
  const U16x8 r =
      (__builtin_convertvector(a8, U16x8) * wa + __builtin_convertvector(b8, U16x8) * wb + 128) >>
      8;
  const U8x8 r8 = __builtin_convertvector(r, U8x8);
  std::memcpy(out, &r8, 8);
}

inline F4 Splat(float v) {
  return F4{v, v, v, v};
}
inline I4 SplatI(std::int32_t v) {
  return I4{v, v, v, v};
}

inline F4 Load(const float* p) {
  F4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store(float* p, F4 v) {
  std::memcpy(p, &v, sizeof v);
}
inline void Store(std::uint32_t* p, U4 v) {
  std::memcpy(p, &v, sizeof v);
}
inline void Store(std::int32_t* p, I4 v) {
  std::memcpy(p, &v, sizeof v);
}
inline I4 LoadI(const std::int32_t* p) {
  I4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline F4 ToFloat(I4 v) {
  return __builtin_convertvector(v, F4);
}
inline I4 Truncate(F4 v) {
  return __builtin_convertvector(v, I4);
}

// Lane-wise select: mask lanes are all ones or all zeros.
inline F4 Select(I4 mask, F4 a, F4 b) {
  I4 ai, bi;
  std::memcpy(&ai, &a, 16);
  std::memcpy(&bi, &b, 16);
  const I4 r = (ai & mask) | (bi & ~mask);
  F4 out;
  std::memcpy(&out, &r, 16);
  return out;
}

// The scalar ToByte of the pixel stage: 0 for NaN and below 0, 255 from 1 up.
inline I4 ToByte4(F4 f) {
  const F4 zero = Splat(0.0f), one = Splat(1.0f);
  F4 c = Select(f > zero, f, zero);
  c = Select(c < one, c, one);
  return Truncate(c * Splat(255.0f) + Splat(0.5f));
}

}  // namespace ref
}  // namespace kv
