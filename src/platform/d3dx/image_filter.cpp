// Separable resampling with precomputed taps per output row and column.
#include "platform/d3dx/image_filter.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

// Resizes 32-bit ARGB pictures, rows first and then columns. ResampleArgb settles the filter kind,
// deals with plain copies itself and hands exact box or triangle halvings to Halve, which works in
// packed integers. The other cases build one Taps table per axis with MakeTaps: output sample i
// blends the run of `count[i]` entries that starts at `offset[i]` in the parallel `index` and
// `weight` lists. Edge has already folded those indices into the picture, so the passes need no
// border checks.
struct Taps {
  std::vector<std::uint32_t> offset;  // first tap of each output sample in `index`/`weight`
  std::vector<std::uint32_t> count;
  std::vector<std::uint32_t> index;
  std::vector<float> weight;
};

// Folds any position into 0..n-1. With n = 4, mirroring sends -1 to 0 and 4 to 3, repeating the
// border texel, while wrapping sends -1 to 3 and 4 to 0.
std::int64_t Edge(std::int64_t j, std::int64_t n, bool mirror) {
  if (n == 1) return 0;
  if (mirror) {
    const std::int64_t period = 2 * n;
    j %= period;
    // The remainder of a negative number is zero or negative in C++, so it is shifted up by one
    // period.
    if (j < 0) j += period;
    return j < n ? j : period - 1 - j;
  }
  j %= n;
  return j < 0 ? j + n : j;
}

Taps MakeTaps(std::uint32_t srcN, std::uint32_t dstN, std::uint32_t kind, bool mirror) {
  Taps t;
  const double scale = double(srcN) / dstN;
  for (std::uint32_t i = 0; i < dstN; ++i) {
    t.offset.push_back(static_cast<std::uint32_t>(t.index.size()));
    // Texel centres lie at half positions. Going from 4 to 2 samples, output 0 has its centre at
    // 0.5, midway between source texels 0 and 1.
    const double centre = (i + 0.5) * scale - 0.5;
    std::vector<std::pair<std::int64_t, double>> w;
    if (kind == D3DX_FILTER_POINT) {
      // Takes the texel that contains the output centre: from 4 to 2 samples, outputs 0 and 1 read
      // texels 1 and 3.
      w.push_back({static_cast<std::int64_t>(std::floor((i + 0.5) * scale)), 1.0});
    } else if (kind == D3DX_FILTER_LINEAR || (kind == D3DX_FILTER_BOX && scale <= 1.0)) {
      // Box comes here as well when it does not shrink. floor keeps f in [0, 1) for negative
      // centres too: from 2 to 4 samples, output 0 has centre -0.25, so texel -1 weighs 0.25 and
      // texel 0 weighs 0.75.
      const std::int64_t j = static_cast<std::int64_t>(std::floor(centre));
      const double f = centre - j;
      w.push_back({j, 1.0 - f});
      w.push_back({j + 1, f});
    } else if (kind == D3DX_FILTER_BOX) {
      // The span of source covered by this output sample. From 3 to 2 samples, output 0 covers 0
      // to 1.5, so texels 0 and 1 overlap by 1 and 0.5 and end up weighing 2/3 and 1/3.
      const double lo = i * scale, hi = (i + 1) * scale;
      for (std::int64_t j = static_cast<std::int64_t>(std::floor(lo)); j < hi; ++j) {
        double overlap = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
        // Drops slivers that come from rounding in lo and hi.
        if (overlap > 1e-9) w.push_back({j, overlap});
      }
    } else {  // triangle
      // Never narrower than one texel, so enlarging still blends neighbours. From 4 to 2 samples
      // the radius is 2, and output 0 gets 0.25, 0.75, 0.75, 0.25 for texels -1 to 2, which
      // normalise to [1 3 3 1]/8.
      const double radius = std::max(1.0, scale);
      const std::int64_t first = static_cast<std::int64_t>(std::floor(centre - radius)) + 1;
      const std::int64_t last = static_cast<std::int64_t>(std::ceil(centre + radius)) - 1;
      for (std::int64_t j = first; j <= last; ++j) {
        double v = 1.0 - std::fabs(j - centre) / radius;
        if (v > 1e-9) w.push_back({j, v});
      }
    }
    // Dividing by the sum makes the weights add up to 1, so a flat colour keeps its value.
    double sum = 0;
    for (auto& p : w) sum += p.second;
    for (auto& p : w) {
      // A linear centre exactly on a texel gives its neighbour weight 0; that tap is left out of
      // the run and its count.
      if (p.second == 0) continue;
      t.index.push_back(static_cast<std::uint32_t>(Edge(p.first, srcN, mirror)));
      t.weight.push_back(static_cast<float>(p.second / sum));
    }
    t.count.push_back(static_cast<std::uint32_t>(t.index.size()) - t.offset.back());
  }
  return t;
}

// The mip-chain case, exact halving in both directions, in integers: box is the 2x2
// average, triangle the separable [1 3 3 1] tent over the 4x4 neighbourhood.
void Halve(const std::uint32_t* src, std::uint32_t sw, std::uint32_t sh, std::uint32_t* dst,
           bool triangle, bool mirrorU, bool mirrorV) {
  const std::uint32_t dw = sw / 2, dh = sh / 2;
  if (!triangle) {
    for (std::uint32_t y = 0; y < dh; ++y) {
      const std::uint32_t* r0 = src + std::size_t(2 * y) * sw;
      const std::uint32_t* r1 = r0 + sw;
      std::uint32_t* out = dst + std::size_t(y) * dw;
      for (std::uint32_t x = 0; x < dw; ++x) {
        const std::uint32_t a = r0[2 * x], b = r0[2 * x + 1], c = r1[2 * x], d = r1[2 * x + 1];
        // Two channels at a time in 16-bit lanes: no lane can carry into the next.
        const std::uint32_t lo =
            (a & 0x00FF00FF) + (b & 0x00FF00FF) + (c & 0x00FF00FF) + (d & 0x00FF00FF) + 0x00020002;
        const std::uint32_t hi = ((a >> 8) & 0x00FF00FF) + ((b >> 8) & 0x00FF00FF) +
                                 ((c >> 8) & 0x00FF00FF) + ((d >> 8) & 0x00FF00FF) + 0x00020002;
        // The 2 added to each lane rounds the division by 4: values 1, 2, 2, 2 sum to 7 and give 9
        // >> 2 = 2. The mask removes bits shifted down from the upper lane.
        out[x] = ((lo >> 2) & 0x00FF00FF) | (((hi >> 2) & 0x00FF00FF) << 8);
      }
    }
    return;
  }
  std::vector<std::uint32_t> colIndex(std::size_t(dw) * 4), rowIndex(std::size_t(dh) * 4);
  // Output x reads source columns 2x - 1 to 2x + 2, so just the first and last outputs can reach
  // past a border. Rows follow the same pattern.
  for (std::uint32_t x = 0; x < dw; ++x)
    for (int k = 0; k < 4; ++k)
      colIndex[x * 4 + k] =
          static_cast<std::uint32_t>(Edge(std::int64_t(2 * x) - 1 + k, sw, mirrorU));
  for (std::uint32_t y = 0; y < dh; ++y)
    for (int k = 0; k < 4; ++k)
      rowIndex[y * 4 + k] =
          static_cast<std::uint32_t>(Edge(std::int64_t(2 * y) - 1 + k, sh, mirrorV));
  // Horizontal pass: per source row and output column, two 16-bit lane pairs
  // (channels 0/2 and 1/3), weights summing to 8, at most 2040 per lane.
  std::vector<std::uint32_t> lo(std::size_t(dw) * sh), hi(std::size_t(dw) * sh);
  for (std::uint32_t y = 0; y < sh; ++y) {
    const std::uint32_t* row = src + std::size_t(y) * sw;
    std::uint32_t* l = &lo[std::size_t(y) * dw];
    std::uint32_t* h = &hi[std::size_t(y) * dw];
    auto tap = [&](std::uint32_t x, std::uint32_t a, std::uint32_t b, std::uint32_t c,
                   std::uint32_t d) {
      l[x] = (a & 0x00FF00FF) + 3 * (b & 0x00FF00FF) + 3 * (c & 0x00FF00FF) + (d & 0x00FF00FF);
      h[x] = ((a >> 8) & 0x00FF00FF) + 3 * ((b >> 8) & 0x00FF00FF) + 3 * ((c >> 8) & 0x00FF00FF) +
             ((d >> 8) & 0x00FF00FF);
    };
    // Inside the row the four taps are plain neighbours; only the ends need the edge rule.
    for (std::uint32_t x = 1; x + 1 < dw; ++x) {
      const std::uint32_t* p = row + 2 * x - 1;
      tap(x, p[0], p[1], p[2], p[3]);
    }
    // With dw = 1 both entries are column 0, which is simply computed twice to the same result.
    for (std::uint32_t x : {0u, dw - 1}) {
      const std::uint32_t* ci = &colIndex[x * 4];
      tap(x, row[ci[0]], row[ci[1]], row[ci[2]], row[ci[3]]);
    }
  }
  // Vertical pass: lanes reach 16320 (< 65536); divide by 64 with rounding.
  for (std::uint32_t y = 0; y < dh; ++y) {
    const std::uint32_t* ri = &rowIndex[y * 4];
    const std::uint32_t *l0 = &lo[std::size_t(ri[0]) * dw], *l1 = &lo[std::size_t(ri[1]) * dw],
                        *l2 = &lo[std::size_t(ri[2]) * dw], *l3 = &lo[std::size_t(ri[3]) * dw];
    const std::uint32_t *h0 = &hi[std::size_t(ri[0]) * dw], *h1 = &hi[std::size_t(ri[1]) * dw],
                        *h2 = &hi[std::size_t(ri[2]) * dw], *h3 = &hi[std::size_t(ri[3]) * dw];
    std::uint32_t* out = dst + std::size_t(y) * dw;
    for (std::uint32_t x = 0; x < dw; ++x) {
      // Adds 32, half the divisor, to each lane. Four rows of 255 reach 16320 + 32, and 16352 >> 6
      // is 255 again.
      const std::uint32_t l = l0[x] + 3 * l1[x] + 3 * l2[x] + l3[x] + 0x00200020;
      const std::uint32_t h = h0[x] + 3 * h1[x] + 3 * h2[x] + h3[x] + 0x00200020;
      out[x] = ((l >> 6) & 0x00FF00FF) | (((h >> 6) & 0x00FF00FF) << 8);
    }
  }
}

}  // namespace

void ResampleArgb(const std::uint32_t* src, std::uint32_t sw, std::uint32_t sh, std::uint32_t* dst,
                  std::uint32_t dw, std::uint32_t dh, std::uint32_t filter) {
  std::uint32_t kind = filter & 0xFF;
  // Unknown kinds fall back to triangle, as does D3DX_DEFAULT.
  if (filter == D3DX_DEFAULT || kind == 0 || kind > D3DX_FILTER_BOX) kind = D3DX_FILTER_TRIANGLE;
  if (sw == dw && sh == dh) {
    std::copy(src, src + std::size_t(sw) * sh, dst);
    return;
  }
  if (kind == D3DX_FILTER_NONE) {
    for (std::uint32_t y = 0; y < dh; ++y)
      for (std::uint32_t x = 0; x < dw; ++x)
        dst[std::size_t(y) * dw + x] = (x < sw && y < sh) ? src[std::size_t(y) * sw + x] : 0;
    return;
  }
  // D3DX_DEFAULT has every bit set and would read as both mirror flags; excluding it makes the
  // default wrap at the borders.
  const bool mirrorU = filter != D3DX_DEFAULT && (filter & D3DX_FILTER_MIRROR_U);
  const bool mirrorV = filter != D3DX_DEFAULT && (filter & D3DX_FILTER_MIRROR_V);
  // The parity checks matter because sw / 2 truncates: 5 to 2 would otherwise pass as an exact
  // halving.
  if ((kind == D3DX_FILTER_BOX || kind == D3DX_FILTER_TRIANGLE) && sw % 2 == 0 && sh % 2 == 0 &&
      dw == sw / 2 && dh == sh / 2) {
    Halve(src, sw, sh, dst, kind == D3DX_FILTER_TRIANGLE, mirrorU, mirrorV);
    return;
  }
  const Taps tx = MakeTaps(sw, dw, kind, mirrorU);
  const Taps ty = MakeTaps(sh, dh, kind, mirrorV);
  // Horizontal pass into floats (4 channels), then vertical pass with rounding.
  std::vector<float> mid(std::size_t(dw) * sh * 4);
  // Covers all source rows, since the vertical taps pick their rows from this buffer.
  for (std::uint32_t y = 0; y < sh; ++y) {
    const std::uint32_t* row = src + std::size_t(y) * sw;
    float* out = &mid[std::size_t(y) * dw * 4];
    for (std::uint32_t x = 0; x < dw; ++x) {
      float a = 0, r = 0, g = 0, b = 0;
      for (std::uint32_t k = tx.offset[x], e = k + tx.count[x]; k < e; ++k) {
        const std::uint32_t c = row[tx.index[k]];
        const float w = tx.weight[k];
        a += w * float(c >> 24);
        r += w * float((c >> 16) & 0xFF);
        g += w * float((c >> 8) & 0xFF);
        b += w * float(c & 0xFF);
      }
      out[x * 4 + 0] = a;
      out[x * 4 + 1] = r;
      out[x * 4 + 2] = g;
      out[x * 4 + 3] = b;
    }
  }
  // Adding 0.5 before truncating rounds to nearest, so 127.5 becomes 128. The limits keep an
  // out-of-range value from spilling into the neighbouring channel.
  auto clamp8 = [](float v) {
    int i = static_cast<int>(v + 0.5f);
    return static_cast<std::uint32_t>(i < 0 ? 0 : i > 255 ? 255 : i);
  };
  std::vector<float> acc(std::size_t(dw) * 4);
  for (std::uint32_t y = 0; y < dh; ++y) {
    // acc gathers one output row and must start from zero for each.
    std::fill(acc.begin(), acc.end(), 0.0f);
    for (std::uint32_t k = ty.offset[y], e = k + ty.count[y]; k < e; ++k) {
      const float* in = &mid[std::size_t(ty.index[k]) * dw * 4];
      const float w = ty.weight[k];
      for (std::size_t i = 0; i < acc.size(); ++i) acc[i] += w * in[i];
    }
    std::uint32_t* out = dst + std::size_t(y) * dw;
    for (std::uint32_t x = 0; x < dw; ++x)
      out[x] = (clamp8(acc[x * 4]) << 24) | (clamp8(acc[x * 4 + 1]) << 16) |
               (clamp8(acc[x * 4 + 2]) << 8) | clamp8(acc[x * 4 + 3]);
  }
}

}  // namespace kv
