// Separable resampling with precomputed taps per output row and column.
#include "platform/d3dx/image_filter.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace {

struct Taps {
  std::vector<std::uint32_t> offset;  // first tap of each output sample in `index`/`weight`
  std::vector<std::uint32_t> count;
  std::vector<std::uint32_t> index;
  std::vector<float> weight;
};

std::int64_t Edge(std::int64_t j, std::int64_t n, bool mirror) {
  if (n == 1) return 0;
  if (mirror) {
    const std::int64_t period = 2 * n;
    j %= period;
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
    const double centre = (i + 0.5) * scale - 0.5;
    std::vector<std::pair<std::int64_t, double>> w;
    if (kind == D3DX_FILTER_POINT) {
      w.push_back({static_cast<std::int64_t>(std::floor((i + 0.5) * scale)), 1.0});
    } else if (kind == D3DX_FILTER_LINEAR || (kind == D3DX_FILTER_BOX && scale <= 1.0)) {
      const std::int64_t j = static_cast<std::int64_t>(std::floor(centre));
      const double f = centre - j;
      w.push_back({j, 1.0 - f});
      w.push_back({j + 1, f});
    } else if (kind == D3DX_FILTER_BOX) {
      const double lo = i * scale, hi = (i + 1) * scale;
      for (std::int64_t j = static_cast<std::int64_t>(std::floor(lo)); j < hi; ++j) {
        double overlap = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
        if (overlap > 1e-9) w.push_back({j, overlap});
      }
    } else {  // triangle
      const double radius = std::max(1.0, scale);
      const std::int64_t first = static_cast<std::int64_t>(std::floor(centre - radius)) + 1;
      const std::int64_t last = static_cast<std::int64_t>(std::ceil(centre + radius)) - 1;
      for (std::int64_t j = first; j <= last; ++j) {
        double v = 1.0 - std::fabs(j - centre) / radius;
        if (v > 1e-9) w.push_back({j, v});
      }
    }
    double sum = 0;
    for (auto& p : w) sum += p.second;
    for (auto& p : w) {
      if (p.second == 0) continue;
      t.index.push_back(static_cast<std::uint32_t>(Edge(p.first, srcN, mirror)));
      t.weight.push_back(static_cast<float>(p.second / sum));
    }
    t.count.push_back(static_cast<std::uint32_t>(t.index.size()) - t.offset.back());
  }
  return t;
}

}  // namespace

void ResampleArgb(const std::uint32_t* src, std::uint32_t sw, std::uint32_t sh,
                  std::uint32_t* dst, std::uint32_t dw, std::uint32_t dh, std::uint32_t filter) {
  std::uint32_t kind = filter & 0xFF;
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
  const bool mirrorU = filter != D3DX_DEFAULT && (filter & D3DX_FILTER_MIRROR_U);
  const bool mirrorV = filter != D3DX_DEFAULT && (filter & D3DX_FILTER_MIRROR_V);
  const Taps tx = MakeTaps(sw, dw, kind, mirrorU);
  const Taps ty = MakeTaps(sh, dh, kind, mirrorV);
  // Horizontal pass into floats (4 channels), then vertical pass with rounding.
  std::vector<float> mid(std::size_t(dw) * sh * 4);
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
  auto clamp8 = [](float v) {
    int i = static_cast<int>(v + 0.5f);
    return static_cast<std::uint32_t>(i < 0 ? 0 : i > 255 ? 255 : i);
  };
  std::vector<float> acc(std::size_t(dw) * 4);
  for (std::uint32_t y = 0; y < dh; ++y) {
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
