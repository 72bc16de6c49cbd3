// Bitmap font: see bitmap_font.h.
#include "assets/bitmap_font.h"

#include "assets/draw_recipes.h"
#include "assets/glyph_widths.h"
#include "assets/scoped_directory.h"
#include "assets/texture_loader.h"
#include "math/colour4.h"
#include "platform/d3dx/texture_from_file.h"

namespace kv {

namespace {

// The device reads these bytes raw, so the field order has to match the format set in
// kTextRunStates: transformed position, diffuse colour, one texture coordinate pair. Change both
// together.
struct GlyphVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(GlyphVertex) == 28, "glyph vertices are 28 bytes");

}  // namespace

int BitmapFont::GlyphIndex(unsigned char c) {
  // 'A' (65) gives 33 and '~' (126) gives 94; index 95 is never returned.
  if (c >= 32 && c <= 126) return c - 32;
  // The German letters of the single-byte code page, in glyph order from 96.
  static constexpr unsigned char kLetters[] = {228, 246, 252, 223, 196, 214, 220};
  // Matches single bytes only: a UTF-8 "ä" arrives as 195 and 164, matches neither and becomes two
  // question marks.
  for (int i = 0; i < 7; ++i)
    if (c == kLetters[i]) return 96 + i;
  return 31;  // '?'
}

// Adds up the same scale * width steps by which DrawTextRun moves its pen, so right-aligned and
// centred text ends where it was measured.
float BitmapFont::TextWidth(const std::string& text, float scale) const {
  float width = 0;
  for (unsigned char c : text) width += scale * widths_[GlyphIndex(c)];
  return width;
}

void BitmapFont::DrawTextRun(const std::string& text, float x, float y, float scale, float height,
                             float red, float green, float blue, float alpha,
                             std::uint32_t srcBlend, std::uint32_t destBlend,
                             Device* device) const {
  DrawInputs in;
  in.values[kTextSrcBlend] = srcBlend;
  in.values[kTextDestBlend] = destBlend;
  in.texture = texture_.get();
  ApplyStateSteps(device, kTextRunStates, in);

  // A grid without cells cannot place glyphs; draw nothing rather than divide by zero.
  if (!text.empty() && columns_ > 0 && rows_ > 0) {
    const std::uint32_t colour = PackArgb(Colour4(red, green, blue, alpha));
    const float columns = static_cast<float>(columns_), rows = static_cast<float>(rows_);
    float pen = 0;
    for (unsigned char c : text) {
      // With 16 columns and 8 rows, 'A' (glyph 33) sits in column 1, row 2. A width of 0.5 gives u
      // from 0.0625 to 0.09375, and v runs from 0.2575 to 0.375.
      const int k = GlyphIndex(c);
      const float w = widths_[k];
      const float col = static_cast<float>(k % columns_), row = static_cast<float>(k / columns_);
      const float uLeft = col / columns, uRight = uLeft + w / columns;
      // The top 6 % of every cell is never shown.
      const float vTop = (row + 0.06f) / rows, vBottom = (row + 1) / rows;
      const float left = x + pen, right = x + pen + scale * w;
      const float top = y, bottom = y + height;
      // Strip order: the first three corners form one triangle, the last three the other.
      const GlyphVertex quad[4] = {
          {left, bottom, -2.0f, 1.0f, colour, uLeft, vBottom},
          {left, top, -2.0f, 1.0f, colour, uLeft, vTop},
          {right, bottom, -2.0f, 1.0f, colour, uRight, vBottom},
          {right, top, -2.0f, 1.0f, colour, uRight, vTop},
      };
      device->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(GlyphVertex));
      pen += scale * w;
    }
  }
  // Runs for empty text too, because the states above were already applied.
  ApplyStateSteps(device, kTextRunRestore);
}

void BitmapFont::DrawAlignedText(const std::string& text, float x, float y, float scale,
                                 float height, float red, float green, float blue, float alpha,
                                 std::uint32_t srcBlend, std::uint32_t destBlend, Device* device,
                                 int alignment, float shadow) const {
  // Turns x into the left edge DrawTextRun expects: text 120 wide with x = 640 starts at 520 for
  // alignment 2 and at 580 for 3.
  switch (alignment) {
    case 1:
      break;
    case 2:
      x -= TextWidth(text, scale);
      break;
    case 3:
      x -= TextWidth(text, scale) / 2;
      break;
    default:
      return;
  }
  // Depth testing is off during a text run, so draw order alone puts the text over its shadow.
  if (shadow != 0)
    DrawTextRun(text, x + shadow, y + shadow, scale, height, 100, 0, 100, alpha, srcBlend,
                destBlend, device);
  DrawTextRun(text, x, y, scale, height, red, green, blue, alpha, srcBlend, destBlend, device);
}

TextureRequest FirstFontRequest() {
  TextureRequest request;
  request.mipLevels = 0;
  request.format = D3DFMT_A8R8G8B8;
  return request;
}

void BitmapFont::LoadFont(Device* device, const std::string& fileName, int columns, int rows) {
  fileName_ = fileName;
  {
    ScopedDirectory textures("textures");
    // Released before loading, so a failed load cannot leave the previous font's picture in use
    // with the new grid.
    ReleaseFont();
    // A missing picture leaves no texture: the text is then drawn as plain quads.
    if (device)
      CreateTextureFromFileWith(device, fileName_, FirstFontRequest(), 0, D3DPOOL_MANAGED, nullptr,
                                &texture_);
  }
  // Set even when the picture fails to load; RestoreFont relies on the grid and the file name kept
  // here.
  columns_ = columns;
  rows_ = rows;
}

void BitmapFont::LoadGlyphWidths(const std::string& fileName) {
  ReadGlyphWidths(fileName, widths_.data(), widths_.size());
}

// Rebuilds only the texture; the grid and widths stay. A null device just releases it.
void BitmapFont::RestoreFont(Device* device) {
  ReleaseFont();
  if (!device) return;
  ScopedDirectory textures("textures");
  // The standard texture parameters now, not the 32-bit ones of the first load.
  LoadTexture(device, fileName_, &texture_, D3DFMT_UNKNOWN);
}

void BitmapFont::ReleaseFont() {
  texture_.reset();
}

}  // namespace kv
