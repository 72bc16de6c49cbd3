// The bitmap font: proportional screen-space text from one glyph texture.
//
// "font.tga" holds the glyphs in a grid of equal cells; a widths file gives
// each glyph's width as a fraction of a cell, so text is proportionally
// spaced. Each character is one pre-transformed quad. Positions, height and
// offsets are back-buffer pixels; scale is pixels per cell width; colours are
// 0..255. Reading the widths file is glyph_widths.h's job; this file draws.
// Depends on the device, the texture loaders and the current directory.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/d3dx/texture_prep.h"
#include "platform/device.h"

namespace kv {

// LoadFont's texture parameters (32-bit, full chain), for work done ahead.
TextureRequest FirstFontRequest();

class BitmapFont {
 public:
  static constexpr int kWidthCount = 200;

  BitmapFont() = default;
  BitmapFont(const BitmapFont&) = delete;
  BitmapFont& operator=(const BitmapFont&) = delete;

  // The glyph of a byte: printable ASCII from 0, seven German letters at
  // 96..102, '?' (31) for everything else.
  static int GlyphIndex(unsigned char c);

  // Makes the texture from "textures/<fileName>" (32-bit, full mip chain).
  void LoadFont(Device* device, const std::string& fileName, int columns, int rows);
  // Reads glyph widths into the table from entry 0; entries not read keep their value.
  void LoadGlyphWidths(const std::string& fileName);
  // Sum of scale * width over the characters.
  float TextWidth(const std::string& text, float scale) const;
  // Draws the characters left to right from (x, y).
  void DrawTextRun(const std::string& text, float x, float y, float scale, float height, float red,
                   float green, float blue, float alpha, std::uint32_t srcBlend,
                   std::uint32_t destBlend, Device* device) const;
  // alignment 1: x is the left edge, 2: the right edge, 3: the centre; any
  // other draws nothing. A non-zero shadow draws a (100, 0, 100) copy first,
  // offset by `shadow` pixels right and down.
  void DrawAlignedText(const std::string& text, float x, float y, float scale, float height,
                       float red, float green, float blue, float alpha, std::uint32_t srcBlend,
                       std::uint32_t destBlend, Device* device, int alignment, float shadow) const;
  // After a device restore: the texture again, with the standard texture parameters.
  void RestoreFont(Device* device);
  void ReleaseFont();

  const std::string& FileName() const { return fileName_; }
  const Texture* GetTexture() const { return texture_.get(); }
  float Width(int glyph) const { return widths_[glyph]; }
  void SetWidth(int glyph, float width) { widths_[glyph] = width; }

 private:
  std::string fileName_;
  int columns_ = 0;
  int rows_ = 0;
  std::unique_ptr<Texture> texture_;
  std::array<float, kWidthCount> widths_{};
};

}  // namespace kv
