// Resampling: the integer halving used for mip chains against a plain per-channel
// reference of the same filters, and the general path on sizes that do not halve.
#include "platform/d3dx/image_filter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace kv {
namespace {

int EdgeIndex(int j, int n, bool mirror) {
  if (mirror) {
    if (j < 0) return -j - 1;
    if (j >= n) return 2 * n - j - 1;
    return j;
  }
  return (j % n + n) % n;
}

// Reference: the 4x4 tent [1 3 3 1]/8 per axis, or the 2x2 average, per channel in double.
std::uint32_t ReferenceHalf(const std::vector<std::uint32_t>& src, int sw, int sh, int x, int y,
                            bool triangle, bool mirrorU, bool mirrorV) {
  const double tent[4] = {1, 3, 3, 1};
  std::uint32_t out = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    double sum = 0, total = 0;
    for (int dy = triangle ? -1 : 0; dy <= (triangle ? 2 : 1); ++dy)
      for (int dx = triangle ? -1 : 0; dx <= (triangle ? 2 : 1); ++dx) {
        const double w = triangle ? tent[dx + 1] * tent[dy + 1] : 1.0;
        const int sx = EdgeIndex(2 * x + dx, sw, mirrorU), sy = EdgeIndex(2 * y + dy, sh, mirrorV);
        sum += w * ((src[sy * sw + sx] >> shift) & 0xFF);
        total += w;
      }
    out |= static_cast<std::uint32_t>(std::lround(sum / total)) << shift;
  }
  return out;
}

TEST(ImageFilter, HalvingMatchesTheReferenceOnEveryChannel) {
  const int sw = 8, sh = 6;
  std::vector<std::uint32_t> src(sw * sh);
  std::uint32_t seed = 7;
  for (std::uint32_t& c : src) c = (seed = seed * 1664525u + 1013904223u);
  struct Case {
    std::uint32_t filter;
    bool triangle, mirrorU, mirrorV;
  } cases[] = {{D3DX_FILTER_BOX, false, false, false},
               {D3DX_FILTER_TRIANGLE, true, false, false},
               {D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR, true, true, true},
               {D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR_U, true, true, false}};
  for (const Case& c : cases) {
    std::vector<std::uint32_t> dst(sw / 2 * sh / 2);
    ResampleArgb(src.data(), sw, sh, dst.data(), sw / 2, sh / 2, c.filter);
    for (int y = 0; y < sh / 2; ++y)
      for (int x = 0; x < sw / 2; ++x) {
        const std::uint32_t want =
            ReferenceHalf(src, sw, sh, x, y, c.triangle, c.mirrorU, c.mirrorV);
        const std::uint32_t got = dst[y * (sw / 2) + x];
        for (int shift = 0; shift < 32; shift += 8)
          EXPECT_LE(std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)), 1)
              << "filter " << c.filter << " at " << x << "," << y << " channel " << shift / 8;
      }
  }
}

TEST(ImageFilter, GeneralSizes) {
  // Three to one, triangle, mirrored: the tent three texels wide averages all three.
  const std::uint32_t row[3] = {0xFF1E1E1E, 0xFF3C3C3C, 0xFF5A5A5A};
  std::uint32_t one = 0;
  ResampleArgb(row, 3, 1, &one, 1, 1, D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR);
  EXPECT_EQ(one, 0xFF3C3C3Cu);
  // Two to four, linear, mirrored: the outer texels repeat, the inner ones blend 3:1.
  const std::uint32_t two[2] = {0xFF000000, 0xFF800000};
  std::uint32_t four[4];
  ResampleArgb(two, 2, 1, four, 4, 1, D3DX_FILTER_LINEAR | D3DX_FILTER_MIRROR);
  EXPECT_EQ(four[0], 0xFF000000u);
  EXPECT_EQ(four[1], 0xFF200000u);
  EXPECT_EQ(four[2], 0xFF600000u);
  EXPECT_EQ(four[3], 0xFF800000u);
  // Point picks; none keeps the corner and pads.
  ResampleArgb(two, 2, 1, four, 4, 1, D3DX_FILTER_POINT);
  EXPECT_EQ(four[1], 0xFF000000u);
  EXPECT_EQ(four[2], 0xFF800000u);
  ResampleArgb(two, 2, 1, four, 4, 1, D3DX_FILTER_NONE);
  EXPECT_EQ(four[1], 0xFF800000u);
  EXPECT_EQ(four[2], 0u);
  // Box over an odd span averages by area: 5 -> 2 gives texels [0, 2.5) and [2.5, 5).
  const std::uint32_t five[5] = {0xFF0A0000, 0xFF140000, 0xFF1E0000, 0xFF280000, 0xFF320000};
  std::uint32_t out[2];
  ResampleArgb(five, 5, 1, out, 2, 1, D3DX_FILTER_BOX);
  EXPECT_EQ(out[0], 0xFF120000u);  // (10 + 20 + 30 / 2) / 2.5 = 18
  EXPECT_EQ(out[1], 0xFF2A0000u);  // (30 / 2 + 40 + 50) / 2.5 = 42
}

}  // namespace
}  // namespace kv
