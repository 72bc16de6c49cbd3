// A floating-point RGBA picture that the texture painters draw into, and its writers.
//
// Painters work in linear 0..1 floats; the writers quantise once, with rounding, so
// output bytes depend only on the painted values. TGA files are 32-bit uncompressed
// with alpha (rows stored bottom-up, the format's default); JPEG goes through libjpeg
// with fixed settings; PNG (previews only) through the system's PNG writer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gen_math.h"

namespace kv::assetgen {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 1;
};

inline Rgba MixRgba(const Rgba& p, const Rgba& q, float t) {
  return {Mix(p.r, q.r, t), Mix(p.g, q.g, t), Mix(p.b, q.b, t), Mix(p.a, q.a, t)};
}
inline Rgba Rgb8(int r, int g, int b, float a = 1) {
  return {r / 255.f, g / 255.f, b / 255.f, a};
}

class Canvas {
 public:
  Canvas(int width, int height) : w_(width), h_(height), px_(width * height) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  Rgba& At(int x, int y) { return px_[y * w_ + x]; }
  const Rgba& At(int x, int y) const { return px_[y * w_ + x]; }
  void Fill(const Rgba& c) { px_.assign(px_.size(), c); }
  // Alpha-composites c over the texel at (x, y) with coverage t (0..1); ignores outside texels.
  void Blend(int x, int y, const Rgba& c, float t);
  // Packs to 0xAARRGGBB words, top row first.
  std::vector<std::uint32_t> ToArgb() const;

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

// Calls paint(y) for every row 0..rows-1, rows spread over a few threads. Each row must
// depend only on its own y (the painters are pure functions of the texel), so the picture
// is the same whatever the scheduling.
void PaintRows(int rows, const std::function<void(int)>& paint);

// Each writer returns false and fills *error (naming the file) on failure.
bool WriteTga(const std::string& path, const Canvas& c, std::string* error);
bool WriteJpeg(const std::string& path, const Canvas& c, int quality, std::string* error);
bool WritePreviewPng(const std::string& path, const Canvas& c, std::string* error);

}  // namespace kv::assetgen
