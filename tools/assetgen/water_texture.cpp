// The sea's frames: a random height field made of thousands of waves (a dense spectrum,
// so no single wave shows as a grating), whole wave numbers per tile and whole
// cycles per loop (so it tiles and loops). The scene samples the frames mirrored at every
// tile edge, so nothing here depends on which way a wave runs or a facet leans: waves run
// both ways along each axis alike, and the colour comes from height, steepness and
// curvature only, so a mirrored tile looks like any other patch of the same sea.
// Depends on gen_math.h (Rng, colour helpers).
#include "water_texture.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "gen_math.h"

namespace kv::assetgen {
namespace {

constexpr int kSize = 256;
constexpr float kSeamBlend = 12;  // texels over which the field turns level at a tile edge
// The band of wave numbers per tile, and how fast the height falls along it.
constexpr double kLowK = 7, kHighK = 60, kFall = 2.05;
// How much of the waves' height runs with crests along the view, against across it.
constexpr double kSpreadFloor = 0.3, kSpreadPower = 2;
// Texels over which the wave groups are evened out, and beyond which the colour's own
// broad swell is taken out (both wider than the longest wave).
constexpr int kEnergyRadius = 20, kBroadRadius = 24;
using Complex = std::complex<double>;

// In-place radix-2 transform of a power-of-two length, stride apart.
void Fft(Complex* a, int n, int stride, bool inverse) {
  for (int i = 1, j = 0; i < n; ++i) {
    int bit = n >> 1;
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i * stride], a[j * stride]);
  }
  for (int len = 2; len <= n; len <<= 1) {
    const double angle = (inverse ? 2 : -2) * 3.14159265358979323846 / len;
    const Complex step(std::cos(angle), std::sin(angle));
    for (int i = 0; i < n; i += len) {
      Complex w(1, 0);
      for (int k = 0; k < len / 2; ++k) {
        Complex u = a[(i + k) * stride], v = a[(i + k + len / 2) * stride] * w;
        a[(i + k) * stride] = u + v;
        a[(i + k + len / 2) * stride] = u - v;
        w *= step;
      }
    }
  }
}

struct Mode {
  int index;    // ky * kSize + kx, wave numbers wrapped into 0..kSize-1
  Complex amp;  // amplitude and phase at t = 0
  int cycles;   // whole periods per loop
};

// The sea's spectrum: wave numbers 7 to 60 per tile (nothing at the tile's own scale),
// height falling a little faster than the wave number so every octave's slopes count
// about alike. Nothing finer than four texels: where the near sea is seen at a grazing
// angle, a tile row covers a few screen rows, and ripples of two or three texels beat
// with the pixel rows into moire bands however the mip levels blend. The crests lie more
// across the view than along it, with a broad spread, and every direction's mirror
// images (left-right and near-far) are as strong, so a mirrored tile has the same sea.
// Deep-water dispersion: short waves cycle faster, but none moves more than a tenth of
// its length between frames, so nothing flickers.
const std::vector<Mode>& Spectrum() {
  static const std::vector<Mode> modes = [] {
    std::vector<Mode> m;
    Rng rng(4177);
    for (int ky = -kSize / 2; ky < kSize / 2; ++ky)
      for (int kx = -kSize / 2; kx < kSize / 2; ++kx) {
        const double k = std::sqrt(double(kx * kx + ky * ky));
        // Two draws per mode whether it is kept or not, so the field never depends on
        // which modes the band keeps.
        const double u1 = std::max(1e-7, double(rng.Unit())), u2 = rng.Unit();
        const double phase = 2 * 3.14159265358979323846 * rng.Unit();
        if (k < kLowK || k > kHighK) continue;
        const double band = SmoothStep(kLowK, kLowK + 4, float(k)) *
                            SmoothStep(kHighK, kHighK - 16, float(k));
        const double along = std::fabs(ky) / k;  // 1 for crests across the view
        const double spread = kSpreadFloor + (1 - kSpreadFloor) * std::pow(along, kSpreadPower);
        const double size = band * spread * std::pow(k, -kFall);
        // A Rayleigh-distributed amplitude: a Gaussian sea rather than equal gratings.
        const double a = size * std::sqrt(-2 * std::log(u1)) * (0.5 + 0.5 * u2);
        const int cycles = std::max(1, static_cast<int>(std::lround(0.24 * std::sqrt(k))));
        m.push_back(
            {((ky + kSize) % kSize) * kSize + (kx + kSize) % kSize, std::polar(a, phase), cycles});
      }
    return m;
  }();
  return modes;
}

// A wrapping box blur, `radius` texels each way, twice along each axis (close to a
// Gaussian of that width), as running sums so its cost does not grow with the radius.
template <typename T>
std::vector<T> Blurred(std::vector<T> v, int n, int radius) {
  const float scale = 1.0f / float(2 * radius + 1);
  std::vector<T> line(n);
  // One pass along a line of n values `stride` apart, starting at `first`.
  auto pass = [&](std::size_t first, std::size_t stride) {
    for (int i = 0; i < n; ++i) line[i] = v[first + i * stride];
    T acc = line[0] * 0.0f;
    for (int d = -radius; d <= radius; ++d) acc = acc + line[((d % n) + n) % n];
    for (int i = 0; i < n; ++i) {
      v[first + i * stride] = acc * scale;
      acc = acc + line[(i + radius + 1) % n] - line[((i - radius) % n + n) % n];
    }
  };
  for (int round = 0; round < 2; ++round) {
    for (int y = 0; y < n; ++y) pass(static_cast<std::size_t>(y) * n, 1);
    for (int x = 0; x < n; ++x) pass(static_cast<std::size_t>(x), n);
  }
  return v;
}

std::vector<double> CorrelationAlong(int axis) {
  std::vector<double> c(static_cast<std::size_t>(2 * kSeamBlend) + 2, 0.0);
  double total = 0;
  for (const Mode& m : Spectrum()) {
    int k = axis == 0 ? m.index % kSize : m.index / kSize;
    if (k >= kSize / 2) k -= kSize;
    const double e = std::norm(m.amp);
    total += e;
    for (std::size_t r = 0; r < c.size(); ++r)
      c[r] += e * std::cos(2 * 3.14159265358979323846 * k * double(r) / kSize);
  }
  for (double& v : c) v /= total;
  return c;
}

// The field's correlation between two points r texels apart along x (axis 0) or y (1),
// for r = 0 .. 2 * kSeamBlend + 1, from the spectrum's energy.
const std::vector<double>& Correlation(int axis) {
  static const std::vector<double> table[2] = {[] { return CorrelationAlong(0); }(),
                                               [] { return CorrelationAlong(1); }()};
  return table[axis];
}

// Height of frame `frame` (of 20) on the kSize grid, scaled to unit root mean square.
std::vector<float> Height(int frame) {
  std::vector<Complex> f(kSize * kSize);
  const double t = frame / 20.0;
  for (const Mode& m : Spectrum())
    f[m.index] += m.amp * std::polar(1.0, -2 * 3.14159265358979323846 * m.cycles * t);
  for (int y = 0; y < kSize; ++y) Fft(&f[y * kSize], kSize, 1, true);
  for (int x = 0; x < kSize; ++x) Fft(&f[x], kSize, kSize, true);
  std::vector<float> h(kSize * kSize);
  for (int i = 0; i < kSize * kSize; ++i) h[i] = static_cast<float>(f[i].real());
  // Where the scene mirrors the tile (its edges), crests that cross the edge at a slant
  // would meet their mirror images in a line of sharp V's. Near each edge the field is
  // blended with its own mirror image, so it is level across the edge and the crests
  // bend round smoothly; a few texels in, it is the field alone. The blend is divided by
  // its spread (from the field's correlation over the distance to the mirror image), so
  // the waves are as high along the edges as anywhere and no band outlines the tile.
  auto blend = [](int i, const std::vector<double>& corr, float* own, float* mirror) {
    const float d = std::min(i + 0.5f, kSize - 0.5f - i);  // texels from the edge
    const float w = 0.5f * SmoothStep(kSeamBlend, 0.5f, d);
    const double rho =
        corr[std::min<std::size_t>(static_cast<std::size_t>(2 * d), corr.size() - 1)];
    const float spread =
        static_cast<float>(std::sqrt((1 - w) * (1 - w) + w * w + 2 * w * (1 - w) * rho));
    *own = (1 - w) / spread;
    *mirror = w / spread;
  };
  const std::vector<double>& cx = Correlation(0);
  const std::vector<double>& cy = Correlation(1);
  std::vector<float> g(h.size());
  for (int x = 0; x < kSize; ++x) {
    float a, b;
    blend(x, cx, &a, &b);
    for (int y = 0; y < kSize; ++y)
      g[y * kSize + x] = a * h[y * kSize + x] + b * h[y * kSize + kSize - 1 - x];
  }
  double sum = 0;
  for (int y = 0; y < kSize; ++y) {
    float a, b;
    blend(y, cy, &a, &b);
    for (int x = 0; x < kSize; ++x) {
      h[y * kSize + x] = a * g[y * kSize + x] + b * g[(kSize - 1 - y) * kSize + x];
      sum += double(h[y * kSize + x]) * h[y * kSize + x];
    }
  }
  const float scale = static_cast<float>(1 / std::sqrt(sum / h.size()));
  for (float& v : h) v *= scale;
  // Even out the wave groups: where the random field happens to run high or calm over a
  // patch an eighth of the tile wide, that patch would repeat across the sea as a
  // brighter or duller blotch. The field is divided by its local spread (its square,
  // blurred twice over 41 texels, wrapping), so every patch is as rough as any other.
  std::vector<float> square(h.size());
  for (std::size_t i = 0; i < h.size(); ++i) square[i] = h[i] * h[i];
  const std::vector<float> energy = Blurred(square, kSize, kEnergyRadius);
  for (std::size_t i = 0; i < h.size(); ++i) h[i] /= std::sqrt(std::max(energy[i], 0.05f));
  return h;
}

}  // namespace

Canvas WaterFrame(int frame) {
  const int n = kSize;
  const std::vector<float> h = Height(frame);
  auto at = [&](int x, int y) { return h[((y + n) % n) * n + (x + n) % n]; };
  // Steepness and curvature, each in units of its own spread over the frame.
  std::vector<float> steep(n * n), bend(n * n);
  double s2 = 0, b2 = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float gx = at(x + 1, y) - at(x - 1, y), gy = at(x, y + 1) - at(x, y - 1);
      steep[y * n + x] = std::sqrt(gx * gx + gy * gy);
      bend[y * n + x] = 4 * at(x, y) - at(x + 1, y) - at(x - 1, y) - at(x, y + 1) - at(x, y - 1);
      s2 += double(steep[y * n + x]) * steep[y * n + x];
      b2 += double(bend[y * n + x]) * bend[y * n + x];
    }
  const float steepScale = static_cast<float>(1 / std::sqrt(s2 / (n * n)));
  const float bendScale = static_cast<float>(1 / std::sqrt(b2 / (n * n)));

  // An evening sea under a lilac sky: indigo-blue troughs, a lilac-blue body (the upper
  // sky it mirrors), a lighter lilac sheen on the steeper flanks, rose and peach on the
  // crests (the low band) and, on the highest, a little of the sun's gold.
  const V3 trough(0.13f, 0.16f, 0.28f), body(0.32f, 0.32f, 0.44f);
  const V3 lilac(0.47f, 0.46f, 0.58f);
  const V3 rose(0.82f, 0.58f, 0.54f);
  const V3 gold(0.98f, 0.80f, 0.58f);
  std::vector<V3> colour(n * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const float s = h[y * n + x];
      const float g = steep[y * n + x] * steepScale;
      const float b = bend[y * n + x] * bendScale;
      V3 col = Lerp(trough, body, SmoothStep(-2.2f, 0.6f, s));
      col = Lerp(col, lilac, 0.5f * SmoothStep(0.4f, 2.2f, g) * SmoothStep(-1.5f, 0.5f, s));
      const float crest = SmoothStep(0.5f, 2.2f, s + 0.3f * b);
      col = Lerp(col, rose, 0.6f * crest);
      const float glint = SmoothStep(2.3f, 3.2f, s + 0.4f * b);
      col = Lerp(col, gold, 0.6f * glint);
      colour[y * n + x] = col;
    }
  // What is left of the wave groups after the colouring (a patch with a few more crests
  // is a little warmer) would still show the tile's repeat far off, where the sea is seen
  // through its smallest mip levels: the picture's own broad swell (anything wider than
  // the longest wave) is taken out, so every patch a fifth of the tile wide has the
  // frame's mean colour.
  const std::vector<V3> broad = Blurred(colour, n, kBroadRadius);
  V3 mean(0, 0, 0);
  for (const V3& v : colour) mean = mean + v;
  mean = mean / float(n * n);
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      const V3 col = colour[y * n + x] - broad[y * n + x] + mean;
      c.At(x, y) = {Saturate(col.x), Saturate(col.y), Saturate(col.z), 0.9f};
    }
  return c;
}

}  // namespace kv::assetgen
