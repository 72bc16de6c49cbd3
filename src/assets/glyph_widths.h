// Reader of the glyph-width file ("font_size.dat"): white-space separated
// decimal numbers, the k-th being the width of glyph k as a fraction of one
// cell width.
//
// Only reads numbers into a table; the bitmap font owns the table and draws.
// Depends on text_tokens.h.
#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace kv {

constexpr std::size_t kGlyphWidthCount = 200;

// Reads numbers into widths[0], widths[1], ... until the end of the text, a
// token that is not a number, or `capacity` entries (surplus numbers are
// ignored). Entries not read keep their value. Returns how many were read.
std::size_t ParseGlyphWidths(const std::string& text, float* widths, std::size_t capacity);

// The same from a file; a file that cannot be opened reads nothing (returns 0).
std::size_t ReadGlyphWidths(const std::string& fileName, float* widths, std::size_t capacity);

inline std::size_t ReadGlyphWidths(const std::string& fileName,
                                   std::array<float, kGlyphWidthCount>& widths) {
  return ReadGlyphWidths(fileName, widths.data(), widths.size());
}

}  // namespace kv
