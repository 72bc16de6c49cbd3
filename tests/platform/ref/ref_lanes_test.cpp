// The lane arithmetic of the span stages (ref_simd.inc, on four lanes as the baseline build
// has it): the exactness that their shortcuts rely on, tried over every input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace kv {
namespace ref {
namespace lanes_test {
#define KV_REF_LANES 4
#include "platform/ref/ref_simd.inc"
#undef KV_REF_LANES

// The level of detail of a magnified lane group is not computed (PixelLods): that is only
// the same pixels if 0.5 FastLog2V(r2) is at most 0 for every float r2 from 1e-20 to 1.
TEST(RefLanes, HalfLogOfEveryFloatUpToOneIsAtMostZero) {
  const float lo = 1e-20f, hi = 1.0f;
  std::uint32_t first, last;
  std::memcpy(&first, &lo, 4);
  std::memcpy(&last, &hi, 4);
  std::uint64_t positive = 0;
  std::uint32_t example = 0;
  for (std::uint32_t b = first; b <= last; b += kLanes) {
    Iv bits;
    for (int k = 0; k < kLanes; ++k) bits[k] = static_cast<std::int32_t>(std::min(b + k, last));
    const Fv half = Splat(0.5f) * FastLog2V(Bits<Fv>(bits));
    for (int k = 0; k < kLanes; ++k)
      if (half[k] > 0.0f) {
        ++positive;
        example = static_cast<std::uint32_t>(bits[k]);
      }
  }
  EXPECT_EQ(positive, 0u) << "e.g. the float with bits 0x" << std::hex << example;
}

// LerpV takes a 256 + (b - a) f + 128 in wrapping 16-bit lanes for a (256 - f) + b f + 128.
TEST(RefLanes, LerpMatchesTheTwoProductBlendForEveryChannelAndWeight) {
  int wrong = 0;
  for (std::uint32_t f = 0; f <= 256; ++f)
    for (std::uint32_t a = 0; a < 256; ++a)
      for (std::uint32_t b = 0; b < 256; b += kLanes) {
        Uv av, bv;
        for (int k = 0; k < kLanes; ++k) {
          av[k] = a * 0x01010101u;
          bv[k] = (b + k) * 0x01010101u;
        }
        const Uv r = LerpV(av, bv, SplatU(f));
        for (int k = 0; k < kLanes; ++k) {
          const std::uint32_t c = (a * (256 - f) + (b + k) * f + 128) >> 8;
          wrong += r[k] != c * 0x01010101u;
        }
      }
  EXPECT_EQ(wrong, 0);
}

}  // namespace lanes_test
}  // namespace ref
}  // namespace kv
