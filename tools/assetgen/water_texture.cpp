// The sea's frames: a height field of many short waves with whole wave numbers per tile
// and whole cycles per loop (so it tiles and loops), crests sharpened so the small
// waves read crisply. Each texel shows what its facet mirrors of the sky for a viewer
// looking low over the sea toward +Z (the warm horizon, the peach band, the higher
// lilac sky), mixed with the deep slate water by the Fresnel share, plus glints where a
// facet turns the low sun toward the viewer. Depends on noise.h and sky.h.
#include "water_texture.h"

#include <cmath>
#include <vector>

#include "noise.h"
#include "sky.h"

namespace kv::assetgen {
namespace {

struct Wave {
  int kx, ky, m;
  float amp, phase;
};

// No wave longer than an eighth of the tile, so no feature large enough to show the
// repeat across the sea; most run with the wind along +u, a few against it.
const std::vector<Wave>& Waves() {
  static const std::vector<Wave> waves = [] {
    std::vector<Wave> w;
    Rng rng(121);
    for (int i = 0; i < 30; ++i) {
      float len = rng.Range(8.0f, 34.0f);
      float dir = rng.Range(-1.5f, 1.5f) + (i % 5 == 4 ? kPi : 0.0f);
      int kx = static_cast<int>(std::lround(len * std::cos(dir)));
      int ky = static_cast<int>(std::lround(len * std::sin(dir)));
      if (kx == 0 && ky == 0) kx = 8;
      float k = std::sqrt(float(kx * kx + ky * ky));
      int m = std::max(1, static_cast<int>(std::lround(std::sqrt(k) * 0.5f)));
      w.push_back({kx, ky, m, 4.0f / std::pow(k, 1.3f), rng.Range(0, 2 * kPi)});
    }
    return w;
  }();
  return waves;
}

// The sky's gradient on a grid of directions, sampled once: azimuth -pi..pi, elevation
// 0..40 degrees (reflections of a low view ray stay there).
class SkyTable {
 public:
  SkyTable() : cells_(kAz * kEl) {
    for (int j = 0; j < kEl; ++j)
      for (int i = 0; i < kAz; ++i)
        cells_[j * kAz + i] = SkyGradient(-kPi + 2 * kPi * i / (kAz - 1), kMaxEl * j / (kEl - 1));
  }
  V3 At(float az, float el) const {
    float x = Saturate((az + kPi) / (2 * kPi)) * (kAz - 1);
    float y = Saturate(el / kMaxEl) * (kEl - 1);
    int i = std::min(kAz - 2, static_cast<int>(x)), j = std::min(kEl - 2, static_cast<int>(y));
    float fx = x - i, fy = y - j;
    auto c = [&](int a, int b) { return cells_[b * kAz + a]; };
    return Lerp(Lerp(c(i, j), c(i + 1, j), fx), Lerp(c(i, j + 1), c(i + 1, j + 1), fx), fy);
  }

 private:
  static constexpr int kAz = 128, kEl = 64;
  static constexpr float kMaxEl = 40.0f / 180 * kPi;
  std::vector<V3> cells_;
};

}  // namespace

Canvas WaterFrame(int frame) {
  static const SkyTable sky;
  const int n = 256;
  Canvas c(n, n);
  float t = frame / 20.0f;
  // sin(a + b) = sin a cos b + cos a sin b: one table along x and one along y per wave.
  std::vector<float> height(n * n, 0.0f);
  std::vector<float> sx(n), cx(n), sy(n), cy(n);
  for (const Wave& w : Waves()) {
    for (int i = 0; i < n; ++i) {
      float ax = 2 * kPi * w.kx * i / n;
      float ay = 2 * kPi * (w.ky * float(i) / n - w.m * t) + w.phase;
      sx[i] = std::sin(ax);
      cx[i] = std::cos(ax);
      sy[i] = std::sin(ay);
      cy[i] = std::cos(ay);
    }
    for (int y = 0; y < n; ++y)
      for (int x = 0; x < n; ++x) {
        // Sharp crests over wide troughs.
        float s = 0.5f + 0.5f * (sx[x] * cy[y] + cx[x] * sy[y]);
        height[y * n + x] += w.amp * (2 * s * s - 0.67f);
      }
  }
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      height[y * n + x] +=
          0.12f * Fbm3(float(x) / n * 32, float(y) / n * 32, t * 2, 32, 32, 2, 2, 0.5f, 111);
  double sum = 0;
  for (float h : height) sum += h * h;
  const float rms = static_cast<float>(std::sqrt(sum / height.size()));
  // The view ray in world axes (x, up, z = texture y): low over the sea, toward +Z.
  const V3 view = Normalized(V3(0, -0.12f, 1));
  const V3 sun = Normalized(V3(std::sin(1.2f), 0, std::cos(1.2f)));
  // Calm polar water: the sky's lilac and rose mirrored on gentle slopes over a cool
  // blue body, little contrast, so the tile's average (what the far sea shows) is the
  // pale mirrored sky and the near sea stays quiet behind the bear.
  const V3 deep(0.18f, 0.25f, 0.42f), crest(0.27f, 0.35f, 0.52f);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float h = height[y * n + x] / rms;
      float hx = height[y * n + (x + 1) % n] - height[y * n + (x + n - 1) % n];
      float hz = height[((y + 1) % n) * n + x] - height[((y + n - 1) % n) * n + x];
      V3 normal = Normalized(V3(-hx * 0.5f, 1, -hz * 0.5f));
      V3 r = view - normal * (2 * Dot(view, normal));
      // Mirrored a little above the haze, so the water takes the rose band.
      float el = std::asin(Clamp(r.y, 0.0f, 1.0f)) + 0.08f;
      V3 mirrored = sky.At(std::atan2(r.x, r.z), el);
      float cosi = Saturate(-Dot(view, normal));
      float fresnel = 0.04f + 0.96f * std::pow(1 - cosi, 5.0f);
      V3 body = Lerp(deep, crest, Saturate(0.5f + 0.2f * h));
      float share = Clamp(0.2f + 0.6f * fresnel, 0.25f, 0.68f);
      V3 col = Lerp(body, mirrored * 0.92f, share);
      // The low sun catches a few crests' flanks turned toward it, rose-gold and sparse.
      float tilt = std::fabs(normal.x * sun.x + normal.z * sun.z) / 0.2f;
      float glint = std::pow(Saturate(tilt), 4.0f) * SmoothStep(1.4f, 2.4f, h);
      col = Lerp(col, V3(0.96f, 0.82f, 0.76f), Saturate(0.5f * glint));
      float alpha = Clamp(0.86f + 0.06f * fresnel, 0.86f, 0.92f);
      c.At(x, y) = {col.x, col.y, col.z, alpha};
    }
  return c;
}

}  // namespace kv::assetgen
