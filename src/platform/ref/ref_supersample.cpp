// Supersampling of the reference device: see ref_supersample.h.
#include "platform/ref/ref_supersample.h"

namespace kv {
namespace ref {

bool PatternFor(D3DMULTISAMPLE_TYPE samples, SamplePattern* pattern) {
  // Offsets from the pixel centre in sixteenths; each pattern has one sample in every row and
  // every column of its grid.
  struct Offset {
    int x, y;
  };
  static const Offset kTwo[] = {{4, 4}, {-4, -4}};
  static const Offset kFour[] = {{-2, -6}, {6, -2}, {-6, 2}, {2, 6}};
  static const Offset kEight[] = {{1, -3}, {-1, 3},  {5, 1}, {-3, -5},
                                  {-5, 5}, {-7, -1}, {3, 7}, {7, -7}};
  const Offset* offsets = nullptr;
  int count = 1;
  switch (samples) {
    case D3DMULTISAMPLE_2_SAMPLES:
      offsets = kTwo, count = 2;
      break;
    case D3DMULTISAMPLE_4_SAMPLES:
      offsets = kFour, count = 4;
      break;
    case D3DMULTISAMPLE_8_SAMPLES:
      offsets = kEight, count = 8;
      break;
    default:
      break;
  }
  *pattern = SamplePattern{};
  if (!offsets) return samples == D3DMULTISAMPLE_NONE;
  pattern->count = count;
  for (int i = 0; i < count; ++i) {
    pattern->x[i] = 8 + offsets[i].x;
    pattern->y[i] = 8 + offsets[i].y;
  }
  return true;
}

ScreenMapping AtSample(const ScreenMapping& m, const SamplePattern& pattern, int sample) {
  // The rasterizer samples pixel (px, py) at (px + 0.5, py + 0.5); moving the geometry by
  // (0.5 - sx, 0.5 - sy) makes that the point (px + sx, py + sy) of the unshifted frame.
  // Sixteenths are exact in the rasterizer's fixed point.
  ScreenMapping s = m;
  s.offsetX += static_cast<float>(8 - pattern.x[sample]) / 16.0f;
  s.offsetY += static_cast<float>(8 - pattern.y[sample]) / 16.0f;
  return s;
}

void ResolveRows(const std::uint32_t* layers, std::size_t layerSize, int count, int width,
                 int rowBegin, int rowEnd, std::uint32_t* out) {
  const std::uint32_t n = static_cast<std::uint32_t>(count), half = n / 2;
  const std::size_t begin = std::size_t(rowBegin) * width, end = std::size_t(rowEnd) * width;
  for (std::size_t i = begin; i < end; ++i) {
    std::uint32_t a = 0, r = 0, g = 0, b = 0;
    for (int s = 0; s < count; ++s) {
      const std::uint32_t c = layers[s * layerSize + i];
      a += c >> 24;
      r += (c >> 16) & 0xFF;
      g += (c >> 8) & 0xFF;
      b += c & 0xFF;
    }
    out[i] =
        ((a + half) / n) << 24 | ((r + half) / n) << 16 | ((g + half) / n) << 8 | (b + half) / n;
  }
}

}  // namespace ref
}  // namespace kv
