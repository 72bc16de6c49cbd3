// FreeType rendering for the font picture, its widths and the loading picture's title.
// Depends on FreeType and canvas.h.
#include "font.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace kv::assetgen {
namespace {

constexpr int kColumns = 16, kRows = 7;
constexpr int kWidth = 512, kHeight = 256;
// The text is drawn as texture x a pure yellow vertex colour over the scene, so no texel
// can add blue: a light glyph always reads as some gold over the blue sea, and the more
// opaque, the more saturated. So the glyphs are a pale champagne (red and green nearly
// even, blue full for the purple drop shadow's sake) that covers well under half, and a
// faint dark halo round each one keeps the notice legible over the sea's bright ripples
// without an outline.
constexpr float kGlyphOpacity = 0.33f;
const Rgba kGlyphTint = {1.0f, 0.88f, 1.0f, 0.0f};
constexpr float kHaloOpacity = 0.2f, kHaloRadius = 2.5f;  // texels

// Unicode code point of each glyph index (0 = none).
unsigned GlyphCode(int k) {
  // Indices 0 to 94 map to codes 32 to 126. Index 95 and those above 102 fall through to 0 and
  // leave their cells empty.
  if (k >= 0 && k <= 94) return 32 + k;
  switch (k) {
    case 96:
      return 0xE4;
    case 97:
      return 0xF6;
    case 98:
      return 0xFC;
    case 99:
      return 0xDF;
    case 100:
      return 0xC4;
    case 101:
      return 0xD6;
    case 102:
      return 0xDC;
    default:
      return 0;
  }
}

// Owns one FreeType library and one face. Construction doesn't report failure directly: Get()
// returns null instead, so callers test it before use.
class Face {
 public:
  Face(const std::string& path, float px) {
    if (FT_Init_FreeType(&lib_)) return;
    if (FT_New_Face(lib_, path.c_str(), 0, &face_)) {
      face_ = nullptr;
      return;
    }
    // A width of 0 tells FreeType to use the height for both; the size is rounded to whole pixels.
    FT_Set_Pixel_Sizes(face_, 0, static_cast<FT_UInt>(std::lround(px)));
  }
  ~Face() {
    // The face goes first, because closing the library also destroys the faces it still holds.
    if (face_) FT_Done_Face(face_);
    if (lib_) FT_Done_FreeType(lib_);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
  FT_Face Get() const { return face_; }
  // Each call overwrites the face's single glyph slot, so the bitmap and advance must be used
  // before the next Render.
  bool Render(unsigned code) {
    return face_ && FT_Load_Char(face_, code, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) == 0;
  }

 private:
  FT_Library lib_ = nullptr;
  FT_Face face_ = nullptr;
};

// Copies a glyph bitmap with its top-left pixel at (left, top). The clip rectangle excludes its
// right and bottom edges, so neighbouring cells can share a boundary.
void Blit(Canvas* c, const FT_Bitmap& bm, int left, int top, int clipLeft, int clipTop,
          int clipRight, int clipBottom, const Rgba& colour, bool coverageOnly) {
  for (unsigned y = 0; y < bm.rows; ++y)
    for (unsigned x = 0; x < bm.width; ++x) {
      int px = left + static_cast<int>(x), py = top + static_cast<int>(y);
      if (px < clipLeft || py < clipTop || px >= clipRight || py >= clipBottom) continue;
      // Rows are pitch bytes apart, which may exceed the width because of padding.
      float a = bm.buffer[y * bm.pitch + x] / 255.0f;
      if (coverageOnly) {
        Rgba& d = c->At(px, py);
        // Only alpha changes, leaving the white fill intact, and the maximum keeps a weaker sample
        // from erasing a stronger one.
        d.a = std::max(d.a, a);
      } else {
        c->Blend(px, py, colour, a);
      }
    }
}

}  // namespace

void BuildFont(PackWriter* out, const std::string& fontPath) {
  Canvas c(kWidth, kHeight);
  c.Fill(kGlyphTint);  // one colour everywhere so filtering never darkens the edges
  float cellW = float(kWidth) / kColumns, cellH = float(kHeight) / kRows;
  Face face(fontPath, 27);
  std::string widths;
  if (!face.Get()) return out->Fail(fontPath + ": cannot load the font face");
  float ascender = face.Get()->size->metrics.ascender / 64.0f;
  for (int k = 0; k < kColumns * kRows; ++k) {
    float w = 0;
    unsigned code = GlyphCode(k);
    if (code && face.Render(code)) {
      FT_GlyphSlot g = face.Get()->glyph;
      int col = k % kColumns, row = k / kColumns;
      int cellLeft = static_cast<int>(std::lround(col * cellW));
      int cellTop = static_cast<int>(std::ceil(row * cellH + 0.06f * cellH));
      int cellBottom = static_cast<int>(std::floor((row + 1) * cellH));
      float baseline = cellTop + ascender;
      int left = cellLeft + std::max(0, g->bitmap_left);
      int top = static_cast<int>(std::lround(baseline)) - g->bitmap_top;
      Blit(&c, g->bitmap, left, top, cellLeft, cellTop,
           static_cast<int>(std::lround((col + 1) * cellW)), cellBottom, {1, 1, 1, 1}, true);
      w = std::min(1.0f, (g->advance.x / 64.0f) / cellW);
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6f%s", w, (k % kColumns == kColumns - 1) ? "\n" : " ");
    widths += buf;
  }
  // The glyph (coverage now in alpha) at its opacity over its halo: the coverage spread
  // by kHaloRadius inside its own cell, so no halo reaches a neighbour's quad.
  std::vector<float> cover(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) cover[y * kWidth + x] = c.At(x, y).a;
  const int reach = static_cast<int>(std::ceil(kHaloRadius + 1));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      int col = static_cast<int>(x / cellW), row = static_cast<int>(y / cellH);
      int x0 = static_cast<int>(std::lround(col * cellW));
      int x1 = static_cast<int>(std::lround((col + 1) * cellW));
      int y0 = static_cast<int>(std::ceil(row * cellH));
      int y1 = static_cast<int>(std::floor((row + 1) * cellH));
      float halo = 0;
      for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
          int sx = x + dx, sy = y + dy;
          if (sx < x0 || sx >= x1 || sy < y0 || sy >= y1) continue;
          float fall = SmoothStep(kHaloRadius + 1, 0.0f, std::sqrt(float(dx * dx + dy * dy)));
          halo = std::max(halo, cover[sy * kWidth + sx] * fall);
        }
      float glyph = cover[y * kWidth + x] * kGlyphOpacity, dark = halo * kHaloOpacity;
      float a = glyph + dark * (1 - glyph);
      // Empty texels keep the tint, so filtering toward them never darkens a glyph's edge.
      float k = a > 0 ? glyph / a : 1;
      c.At(x, y) = {kGlyphTint.r * k, kGlyphTint.g * k, kGlyphTint.b * k, a};
    }
  out->Tga("textures/font.tga", c);
  out->Text("font_size.dat", widths);
}

float DrawText(Canvas* c, const std::string& fontPath, const std::string& text, float px, float x,
               float y, const Rgba& colour) {
  Face face(fontPath, px);
  if (!face.Get()) return 0;
  float pen = x;
  // Each byte is taken as one code point, so 0xE4 selects the character U+00E4, while a multi-byte
  // UTF-8 sequence would come out as several characters. The unsigned type keeps bytes above 127
  // from turning negative.
  for (unsigned char ch : text) {
    if (!face.Render(ch)) continue;
    FT_GlyphSlot g = face.Get()->glyph;
    // Only the drawing position is rounded; pen keeps its fraction, so rounding errors don't add
    // up along the text.
    Blit(c, g->bitmap, static_cast<int>(std::lround(pen)) + g->bitmap_left,
         static_cast<int>(std::lround(y)) - g->bitmap_top, 0, 0, c->Width(), c->Height(), colour,
         false);
    pen += g->advance.x / 64.0f;
  }
  return pen - x;
}

// Sums the same advances as DrawText, skipping the same failed glyphs, so the result matches the
// drawn advance for equal font, text and size. It returns 0 when the face can't be loaded.
float MeasureText(const std::string& fontPath, const std::string& text, float px) {
  Face face(fontPath, px);
  if (!face.Get()) return 0;
  float pen = 0;
  for (unsigned char ch : text)
    if (face.Render(ch)) pen += face.Get()->glyph->advance.x / 64.0f;
  return pen;
}

}  // namespace kv::assetgen
