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

// Many short waves, none longer than a tenth of the tile and none dominant, so no
// feature is large or regular enough to show the repeat across the sea: most run with
// the wind toward the viewer's horizon (crests across the view), some across it, a few
// against it.
const std::vector<Wave>& Waves() {
  static const std::vector<Wave> waves = [] {
    std::vector<Wave> w;
    Rng rng(131);
    for (int i = 0; i < 120; ++i) {
      float len = 16.0f * std::pow(5.0f, rng.Unit());  // 16 to 80 waves per tile
      float dir = kPi / 2 + rng.Range(-0.9f, 0.9f) + (i % 4 == 3 ? rng.Range(-0.8f, 0.8f) : 0);
      if (i % 7 == 6) dir += kPi;
      int kx = static_cast<int>(std::lround(len * std::cos(dir)));
      int ky = static_cast<int>(std::lround(len * std::sin(dir)));
      if (kx == 0 && ky == 0) ky = 10;
      float k = std::sqrt(float(kx * kx + ky * ky));
      // Deep-water waves: speed grows with wavelength, frequency with the root of k.
      int m = std::max(1, static_cast<int>(std::lround(std::sqrt(k) * 0.45f)));
      w.push_back({kx, ky, m, 2.4f / std::pow(k, 1.1f) * rng.Range(0.6f, 1.2f),
                   rng.Range(0, 2 * kPi)});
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
          0.10f * Fbm3(float(x) / n * 64, float(y) / n * 64, t * 2, 64, 64, 2, 2, 0.5f, 111);
  double sum = 0;
  for (float h : height) sum += h * h;
  const float rms = static_cast<float>(std::sqrt(sum / height.size()));
  // The view ray in world axes (x, up, z = texture y): low over the sea, toward +Z.
  const V3 view = Normalized(V3(0, -0.16f, 1));
  const V3 sun = SunDirection();
  // Deep teal water under the mirrored evening sky: facets turned toward the viewer show
  // the dark body, facets turned away mirror the rose and peach low sky, and the low sun
  // lays a few gold glints on the crests.
  // The troughs only a little darker than the body, so the near sea reads as soft ripples
  // and not as dark blobs.
  const V3 deep(0.10f, 0.16f, 0.29f), slate(0.15f, 0.23f, 0.39f);
  const V3 rose(0.98f, 0.68f, 0.58f), gold(1.0f, 0.80f, 0.46f);
  const float slope = 0.95f / rms;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float h = height[y * n + x] / rms;
      float hx = height[y * n + (x + 1) % n] - height[y * n + (x + n - 1) % n];
      float hz = height[((y + 1) % n) * n + x] - height[((y + n - 1) % n) * n + x];
      V3 normal = Normalized(V3(-hx * slope, 1, -hz * slope));
      V3 r = view - normal * (2 * Dot(view, normal));
      float el = std::asin(Clamp(r.y, 0.0f, 1.0f));
      // Waves lean the mirror toward the warm low band (rough water mirrors lower sky).
      V3 mirrored = sky.At(std::atan2(r.x, r.z), el * 0.5f);
      float cosi = Saturate(-Dot(view, normal));
      float fresnel = 0.03f + 0.97f * std::pow(1 - cosi, 5.0f);
      V3 body = Lerp(deep, slate, Saturate(0.55f + 0.25f * h));
      // The whole sea shares this tile, so the mirrored evening sky takes a large share:
      // the far sea averages to a muted rose-lilac, and the near one keeps its teal troughs.
      float share = Clamp(0.32f + 0.8f * fresnel, 0.32f, 0.7f);
      V3 col = Lerp(body, mirrored, share);
      // Crests catch the rose of the low sky, the highest a little gold.
      float crest = Saturate((h - 0.6f) / 1.6f);
      col = Lerp(col, Lerp(rose, gold, Saturate(h - 1.6f)), 0.4f * crest);
      // Glints: facets that mirror the sun, small and hot, with a softer gold sheen.
      float toSun = Saturate(Dot(r, sun));
      // and a broad soft sheen that lifts the facets leaning toward the sun.
      float glint = std::pow(toSun, 400.0f) + 0.15f * std::pow(toSun, 60.0f) +
                    0.10f * std::pow(toSun, 6.0f);
      col = col + V3(1.0f, 0.80f, 0.45f) * (1.0f * glint);
      float alpha = 0.92f;
      c.At(x, y) = {Saturate(col.x), Saturate(col.y), Saturate(col.z), alpha};
    }
  return c;
}

}  // namespace kv::assetgen
