// The bitmap font: 16 x 7 glyph cells in glyph order rendered with FreeType into a
// 32-bit picture with alpha (pale translucent glyphs in a faint dark halo, the top 6 % of
// every cell left empty), and the table of glyph widths as fractions of the cell width.
#pragma once

#include <string>

#include "canvas.h"
#include "pack_writer.h"

namespace kv::assetgen {

// Writes "textures/font.tga" and "font_size.dat".
void BuildFont(PackWriter* out, const std::string& fontPath);

// Renders text with the face at pixel size px onto the canvas, baseline at (x, y),
// with the given colour; returns the advance width in pixels (0 if the face fails).
float DrawText(Canvas* c, const std::string& fontPath, const std::string& text, float px, float x,
               float y, const Rgba& colour);
float MeasureText(const std::string& fontPath, const std::string& text, float px);

}  // namespace kv::assetgen
