// Painters for the pictures in "textures". Everything is periodic noise and smooth
// functions of the texel position (and of the frame for the water), so the pictures
// tile where they must and the bytes never change. Depends on canvas.h, noise.h, font.h.
#include "textures.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "font.h"
#include "noise.h"
#include "water_texture.h"

namespace kv::assetgen {
namespace {

// The bear's contact shadow, drawn at twice the texel colour over the snow so it tints
// rather than blackens: a cool blue-grey, deepest in a core right under the body and the
// paws' ring, fading over a long soft penumbra. The bear turns on the floe and the quad
// does not, so it is near round and reaches the paws whichever way the bear faces; its
// outline wanders with the angle and its density is a little mottled, so it reads as a
// shadow on soft snow rather than a disc. It fades to nothing well inside the quad.
Canvas Shade() {
  const int n = 128;
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float px = (x + 0.5f) / n - 0.5f, py = (y + 0.5f) / n - 0.5f;
      // A little longer along the bear (y) than across, as it mostly stands.
      float r = std::sqrt(px * px + (py * 0.9f) * (py * 0.9f));
      float ang = std::atan2(py, px);
      // The outline's reach wanders by about a tenth round the turn.
      float wander = Fbm2((ang / (2 * kPi) + 0.5f) * 5, 0.5f, 5, 5, 3, 0.5f, 71);
      float rr = r / (1 + 0.22f * wander);
      // Contact core under the body, the paws' ring nearly as dense, then a soft
      // penumbra out past the paws.
      float core = std::exp(-(rr / 0.1f) * (rr / 0.1f));
      float body = SmoothStep(0.21f, 0.12f, rr);
      float halo = std::exp(-(rr / 0.19f) * (rr / 0.19f));
      float a = 1 - (1 - 0.25f * core) * (1 - 0.55f * body) * (1 - 0.3f * halo);
      // Mottled a little, as snow takes a shadow unevenly.
      float mottle = Fbm2(px * 16 + 3, py * 16 + 3, 16, 16, 2, 0.5f, 72);
      a *= 1 + 0.1f * mottle * (1 - core);
      a *= SmoothStep(0.47f, 0.34f, std::sqrt(px * px + py * py));
      // Greyer blue at the core, bluer and paler toward the edge.
      float deep = core;
      c.At(x, y) = {0.22f - 0.05f * deep, 0.27f - 0.05f * deep, 0.37f - 0.04f * deep,
                    Saturate(a)};
    }
  return c;
}

// A snowflake: a small clump in the middle of its quad. The quads are a few pixels wide
// far off but thirty or more near the camera, so the flake takes about half the quad's
// width, with a crisp edge (four by four samples a texel) and nothing round it: a soft
// disc filling the quad read as a glowing dot far off and a blurred blob near, and a
// six-armed crystal as a star in the evening sky. Falling snow is a tumbling clump of
// crystals: a rounded core with a few lobes of uneven size, so its outline is lumpy and
// no two sides alike; a little brighter on its upper left than its lower right, with a
// few brighter grains in it.
Canvas Snow() {
  const int n = 64;
  struct Lobe {
    float x, y, r;
  };
  const Lobe lobes[] = {{0.0f, 0.0f, 0.17f},     {0.10f, 0.04f, 0.10f},  {0.03f, 0.11f, 0.09f},
                        {-0.09f, 0.06f, 0.105f}, {-0.08f, -0.07f, 0.1f}, {0.04f, -0.1f, 0.095f},
                        {0.11f, -0.06f, 0.075f}};
  auto inside = [&](float px, float py) {
    for (const Lobe& l : lobes)
      if ((px - l.x) * (px - l.x) + (py - l.y) * (py - l.y) < l.r * l.r) return 1.0f;
    return 0.0f;
  };
  Canvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      float cover = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          cover += inside((x + (sx + 0.5f) / 4) / n - 0.5f, (y + (sy + 0.5f) / 4) / n - 0.5f) / 16;
      float px = (x + 0.5f) / n - 0.5f, py = (y + 0.5f) / n - 0.5f;
      // Grains: a fixed hash of the texel, so the same bytes every run.
      const std::uint32_t hash = (static_cast<std::uint32_t>(x) * 73856093u) ^
                                 (static_cast<std::uint32_t>(y) * 19349663u);
      const float grain = ((hash >> 7) % 11 == 0) ? 1.0f : 0.0f;
      // The sprite draws alpha times four at 155/255 of the vertex alpha: about 0.8 drawn
      // lets the sky through a little, the grains nearly opaque.
      float a = cover * (0.33f + 0.05f * grain);
      // And colour times two: 0.46 is a soft white, not the screen's full white; the
      // lower right a little greyer and cooler.
      float lit = Saturate(0.5f - 1.6f * (px + py));
      float w = 0.43f + 0.04f * lit + 0.02f * grain;
      c.At(x, y) = {w, w + 0.004f, w + 0.015f * (1 - lit) + 0.012f, a};
    }
  return c;
}

// Soft fractal clouds: seven octaves of periodic noise, each axis warped by its own field
// (one shared warp smears every feature along the diagonal), thresholded into alpha so
// about a quarter of the sky is covered and the low sun shows between them. Across, the
// sheets spread a texel over two to four pixels of a 1920 x 1080 screen (seven at 512,
// which showed as blurred, smeared clouds); v runs into the distance, seen foreshortened
// about twice as much, so half as many rows give the same sharpness.
Canvas Clouds() {
  const int n = 1024, rows = 512;
  Canvas c(n, rows);
  PaintRows(rows, [&](int y) {
    for (int x = 0; x < n; ++x) {
      float u = float(x) / n, v = float(y) / rows;
      float wu = Fbm2(u * 3, v * 3, 3, 3, 3, 0.5f, 91);
      float wv = Fbm2(u * 3 + 5.2f, v * 3 + 1.3f, 3, 3, 3, 0.5f, 93);
      float f = Fbm2(u * 4 + 0.3f * wu, v * 4 + 0.3f * wv, 4, 4, 7, 0.52f, 92);
      // Fine tufts and gaps, strongest where the cloud thins out, give the edges a texture
      // of their own instead of a smooth fade.
      float fine = Fbm2(u * 48 + 0.8f * wu, v * 48, 48, 48, 3, 0.5f, 95);
      float edgeZone = 1 - std::fabs(SmoothStep(0.0f, 0.5f, f) * 2 - 1);
      f += 0.1f * fine * (0.4f + 0.6f * edgeZone);
      float cover = SmoothStep(0.1f, 0.32f, f);
      float thick = SmoothStep(0.2f, 0.7f, f);
      // Drawn at twice the colour and 0.8 of the vertex level overhead (less toward the
      // horizon): edges lit gold and rose by the low sun, lilac-grey cores.
      V3 edge(0.74f, 0.58f, 0.48f), core(0.52f, 0.46f, 0.54f);
      V3 col = Lerp(edge, core, thick);
      c.At(x, y) = {col.x, col.y, col.z, 0.75f * cover};
    }
  });
  return c;
}

Canvas LoadLine() {
  Canvas c(256, 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 256; ++x) {
      float d = std::fabs((y + 0.5f) / 16 - 0.5f) * 2;
      float core = std::exp(-d * d * 9);
      float along = 0.75f + 0.25f * (x / 255.0f);
      V3 col = Lerp(V3(0.35f, 0.6f, 0.75f), V3(0.95f, 0.98f, 1.0f), core) * along;
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  return c;
}

Canvas Intro(const std::string& fontPath) {
  const int w = 1024, h = 768;
  Canvas c(w, h);
  float horizon = 0.64f * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float u = x / float(w);
      V3 col;
      if (y < horizon) {
        float e = (horizon - y) / horizon;  // 0 at the horizon, 1 at the top
        V3 top(0.19f, 0.25f, 0.38f), mid(0.48f, 0.50f, 0.62f), rose(0.86f, 0.62f, 0.60f),
            peach(0.98f, 0.78f, 0.58f);
        if (e > 0.45f)
          col = Lerp(mid, top, (e - 0.45f) / 0.55f);
        else if (e > 0.12f)
          col = Lerp(rose, mid, (e - 0.12f) / 0.33f);
        else
          col = Lerp(peach, rose, e / 0.12f);
        float glow = std::exp(-std::pow((u - 0.72f) / 0.22f, 2.0f)) * std::exp(-e * 5);
        col = Lerp(col, V3(1.0f, 0.72f, 0.42f), 0.65f * glow);
        // The low sun: a golden disc just above the horizon in a wide orange halo, as in
        // the scene's sky.
        float sx = (x - 0.72f * w), sy = (y - (horizon - 0.045f * h));
        float sd = std::sqrt(sx * sx + sy * sy);
        col = Lerp(col, V3(1.0f, 0.66f, 0.36f), 0.5f * std::exp(-sd / 110));
        col = Lerp(col, V3(1.0f, 0.76f, 0.42f), 0.7f * std::exp(-sd / 35));
        V3 disc = Lerp(V3(1.0f, 0.97f, 0.76f), V3(1.0f, 0.86f, 0.52f), SmoothStep(4, 17, sd));
        col = Lerp(col, disc, SmoothStep(19, 16, sd));
      } else {
        float d = (y - horizon) / (h - horizon);  // 0 at the horizon, 1 at the bottom
        V3 far(0.56f, 0.60f, 0.66f), near(0.07f, 0.17f, 0.22f);
        col = Lerp(far, near, std::pow(d, 0.5f));
        // Ripples: long and flat near the horizon, larger toward the viewer.
        float scale = 0.15f + 0.85f * d;
        float ripple =
            Fbm2(x / (90.0f * scale), (y - horizon) / (6.0f * scale), 64, 64, 3, 0.5f, 103);
        col = col * (1 + 0.12f * ripple);
        // The sun's path on the water.
        float path = std::exp(-std::pow((u - 0.72f) / (0.05f + 0.1f * d), 2.0f)) * (1 - d);
        col = Lerp(col, V3(1.0f, 0.82f, 0.62f), 0.5f * path * Saturate(0.5f + ripple));
      }
      c.At(x, y) = {col.x, col.y, col.z, 1};
    }
  // Icebergs on the horizon: faceted silhouettes, lit on the sun's side.
  struct Berg {
    float x, width, height;
    int peaks;
  };
  const Berg bergs[] = {
      {0.16f, 0.2f, 0.07f, 0}, {0.44f, 0.09f, 0.11f, 3}, {0.88f, 0.13f, 0.05f, 0}};
  for (const Berg& b : bergs)
    for (int x = 0; x < w; ++x) {
      float u = x / float(w);
      float t = (u - (b.x - b.width / 2)) / b.width;
      if (t < 0 || t > 1) continue;
      float profile;
      if (b.peaks == 0) {
        // A table with sheer ends, its top broken into steps and a tipped block.
        float step = std::floor(t * 7 + 0.3f * Fbm2(t * 3, 0, 3, 1, 2, 0.5f, 106));
        profile = SmoothStep(0, 0.03f, t) * SmoothStep(1, 0.97f, t) *
                  (0.86f + 0.06f * HashUnit(Hash3(static_cast<int>(step), 0, 0, 107)) +
                   0.04f * Fbm2(t * 24, 0, 24, 1, 2, 0.5f, 104));
        if (t > 0.78f) profile *= 0.8f - 0.5f * (t - 0.78f);
      } else {
        // A few sharp peaks of different heights.
        profile = 0;
        const float peaks[][3] = {{0.42f, 1.0f, 0.2f}, {0.22f, 0.62f, 0.16f}, {0.7f, 0.5f, 0.18f}};
        for (const auto& pk : peaks)
          profile = std::max(profile, pk[1] * Saturate(1 - std::fabs(t - pk[0]) / pk[2]));
        profile = std::max(profile, 0.28f * SmoothStep(0, 0.08f, t) * SmoothStep(1, 0.9f, t));
      }
      int top = static_cast<int>(horizon - profile * b.height * h);
      for (int y = top; y < horizon + 3; ++y) {
        if (y < 0 || y >= h) continue;
        // Facets: vertical bands, warm where they turn to the sun on the right and cool
        // blue where they turn away.
        float facet = HashUnit(Hash3(static_cast<int>(t * 9), static_cast<int>(b.x * 100), 0, 105));
        float lit = Saturate(0.25f + 0.5f * facet + 0.35f * t);
        float depth = (y - top) / std::max(1.0f, horizon - top);
        V3 ice = Lerp(V3(0.62f, 0.70f, 0.86f), V3(1.0f, 0.90f, 0.80f), lit);
        ice = Lerp(ice, V3(ice.x * 0.78f, ice.y * 0.86f, ice.z * 0.96f), 0.6f * depth);
        if (y >= horizon)
          ice = Lerp(ice, c.At(x, y).r > 0 ? V3(c.At(x, y).r, c.At(x, y).g, c.At(x, y).b) : ice,
                     0.6f);
        c.At(x, y) = {ice.x, ice.y, ice.z, 1};
      }
    }
  // Title with a soft glow behind it.
  const std::string title = "Kelvara";
  float px = 150;
  float tw = MeasureText(fontPath, title, px);
  float tx = (w - tw) / 2, ty = 0.33f * h;
  Canvas glow(w, h);
  glow.Fill({0, 0, 0, 0});
  DrawText(&glow, fontPath, title, px, tx, ty, {1, 1, 1, 1});
  // A cheap blur of the title's coverage for the halo.
  std::vector<float> a(w * h), b(w * h);
  for (int i = 0; i < w * h; ++i) a[i] = glow.At(i % w, i / w).a;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float s = 0;
        for (int k = -6; k <= 6; ++k) s += a[y * w + std::min(w - 1, std::max(0, x + k))];
        b[y * w + x] = s / 13;
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        float s = 0;
        for (int k = -6; k <= 6; ++k) s += b[std::min(h - 1, std::max(0, y + k)) * w + x];
        a[y * w + x] = s / 13;
      }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) c.Blend(x, y, {1.0f, 0.9f, 0.8f, 1}, 0.55f * a[y * w + x]);
  DrawText(&c, fontPath, title, px, tx + 3, ty + 4, {0.15f, 0.18f, 0.3f, 0.5f});
  DrawText(&c, fontPath, title, px, tx, ty, {0.99f, 0.98f, 0.96f, 1});
  return c;
}

}  // namespace

void BuildTextures(PackWriter* out, const std::string& fontPath) {
  // Each picture depends only on its own painter, so they are painted side by side and
  // written afterwards in a fixed order: the bytes never depend on the scheduling.
  struct Job {
    std::string file;
    std::function<Canvas()> paint;
    int jpegQuality;  // 0: TGA
  };
  std::vector<Job> jobs = {{"textures/intro.jpg", [&] { return Intro(fontPath); }, 92},
                           {"textures/load_line.jpg", LoadLine, 95},
                           {"textures/shade.tga", Shade, 0},
                           {"textures/snow.tga", Snow, 0},
                           {"textures/clouds.tga", Clouds, 0}};
  for (int i = 0; i < 20; ++i)
    jobs.push_back(
        {"textures/water1_" + std::to_string(i) + ".tga", [i] { return WaterFrame(i); }, 0});
  std::vector<Canvas> done(jobs.size(), Canvas(1, 1));
  std::atomic<std::size_t> next{0};
  unsigned workers = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned w = 0; w < workers; ++w)
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < jobs.size();) done[i] = jobs[i].paint();
    });
  for (std::thread& t : pool) t.join();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].jpegQuality)
      out->Jpeg(jobs[i].file, done[i], jobs[i].jpegQuality);
    else
      out->Tga(jobs[i].file, done[i]);
  }
}

}  // namespace kv::assetgen
