// Periodic gradient noise: hashed unit gradients on an integer lattice, quintic fade.
// Depends on gen_math.h for the hash.
#include "noise.h"

#include <cmath>

#include "gen_math.h"

namespace kv::assetgen {
namespace {

// Turns a point and a seed into repeatable lattice noise. A point is split into its cell and its
// offset inside it, the cell's corner indices are wrapped at the period and hashed to gradients,
// and the dot products of gradient and offset are blended with faded weights. The Fbm functions
// sum such layers at doubling frequency. Wrapping must also bring negative indices into range,
// because % keeps the sign: index -1 with period 4 becomes 3. Periods must be positive.
int Wrap(int i, int p) {
  int r = i % p;
  return r < 0 ? r + p : r;
}

// The slope and curvature are zero at 0 and 1, so neighbouring cells join without visible creases;
// 0.5 maps to 0.5.
float Fade(float t) {
  return t * t * t * (t * (t * 6 - 15) + 10);
}

// 256 unit gradients evenly around the circle, built once.
struct GradTable {
  float x[256], y[256];
  GradTable() {
    for (int i = 0; i < 256; ++i) {
      x[i] = std::cos(i * 2 * kPi / 256);
      y[i] = std::sin(i * 2 * kPi / 256);
    }
  }
};

float Grad2(int ix, int iy, float fx, float fy, std::uint32_t seed) {
  static const GradTable table;
  // The hash's top eight bits give 0 to 255, exactly the table's index range.
  std::uint32_t h = Hash3(ix, iy, 0, seed) >> 24;
  return table.x[h] * fx + table.y[h] * fy;
}

float Grad3(int ix, int iy, int iz, float fx, float fy, float fz, std::uint32_t seed) {
  // Twelve edge directions of a cube, picked by the hash.
  static const float g[12][3] = {{1, 1, 0}, {-1, 1, 0}, {1, -1, 0}, {-1, -1, 0},
                                 {1, 0, 1}, {-1, 0, 1}, {1, 0, -1}, {-1, 0, -1},
                                 {0, 1, 1}, {0, -1, 1}, {0, 1, -1}, {0, -1, -1}};
  const float* d = g[Hash3(ix, iy, iz, seed) % 12];
  return d[0] * fx + d[1] * fy + d[2] * fz;
}

}  // namespace

float PeriodicNoise2(float x, float y, int px, int py, std::uint32_t seed) {
  // Floor, unlike a plain cast, rounds negatives down: -0.25 gives cell -1 and offset 0.75,
  // keeping offsets in [0, 1).
  float flx = std::floor(x), fly = std::floor(y);
  int x0 = static_cast<int>(flx), y0 = static_cast<int>(fly);
  float fx = x - flx, fy = y - fly;
  // Only the hashed index wraps: with px 4, cell 3 takes its right corner from index 0, while the
  // offset stays fx - 1.
  int ax = Wrap(x0, px), bx = Wrap(x0 + 1, px);
  int ay = Wrap(y0, py), by = Wrap(y0 + 1, py);
  float n00 = Grad2(ax, ay, fx, fy, seed);
  float n10 = Grad2(bx, ay, fx - 1, fy, seed);
  float n01 = Grad2(ax, by, fx, fy - 1, seed);
  float n11 = Grad2(bx, by, fx - 1, fy - 1, seed);
  float u = Fade(fx), v = Fade(fy);
  // Unit gradients peak near 0.707 at the cell centre, so this scales the result to about 1.
  return 1.414f * Mix(Mix(n00, n10, u), Mix(n01, n11, u), v);
}

float PeriodicNoise3(float x, float y, float z, int px, int py, int pz, std::uint32_t seed) {
  float flx = std::floor(x), fly = std::floor(y), flz = std::floor(z);
  int x0 = static_cast<int>(flx), y0 = static_cast<int>(fly), z0 = static_cast<int>(flz);
  float fx = x - flx, fy = y - fly, fz = z - flz;
  int xs[2] = {Wrap(x0, px), Wrap(x0 + 1, px)};
  int ys[2] = {Wrap(y0, py), Wrap(y0 + 1, py)};
  int zs[2] = {Wrap(z0, pz), Wrap(z0 + 1, pz)};
  float n[2][2][2];
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 2; ++j)
      for (int k = 0; k < 2; ++k)
        n[i][j][k] = Grad3(xs[i], ys[j], zs[k], fx - i, fy - j, fz - k, seed);
  float u = Fade(fx), v = Fade(fy), w = Fade(fz);
  float a = Mix(Mix(n[0][0][0], n[1][0][0], u), Mix(n[0][1][0], n[1][1][0], u), v);
  float b = Mix(Mix(n[0][0][1], n[1][0][1], u), Mix(n[0][1][1], n[1][1][1], u), v);
  return Mix(a, b, w);
}

float Fbm2(float x, float y, int px, int py, int octaves, float gain, std::uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    // A different seed per octave keeps the layers from repeating the same gradients.
    sum += amp * PeriodicNoise2(x, y, px, py, seed + o * 7919);
    norm += amp;
    amp *= gain;
    x *= 2;
    y *= 2;
    px *= 2;
    py *= 2;
  }
  // Dividing by the summed amplitudes keeps the range: three octaves at gain 0.5 divide by 1.75.
  // At least one octave is needed, or this is 0 / 0.
  return sum / norm;
}

float Fbm3(float x, float y, float z, int px, int py, int pz, int octaves, float gain,
           std::uint32_t seed) {
  float sum = 0, amp = 1, norm = 0;
  for (int o = 0; o < octaves; ++o) {
    sum += amp * PeriodicNoise3(x, y, z, px, py, pz, seed + o * 7919);
    norm += amp;
    amp *= gain;
    x *= 2;
    y *= 2;
    z *= 2;
    px *= 2;
    py *= 2;
    pz *= 2;
  }
  return sum / norm;
}

}  // namespace kv::assetgen
