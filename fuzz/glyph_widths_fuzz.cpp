// Fuzzes the glyph-width reader, from text and from a file: never more widths than the
// table holds, whatever the file contains.
// Depends on assets/glyph_widths.
#include <cstddef>
#include <cstdint>
#include <string>

#include "assets/glyph_widths.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::fuzz::EnterScratchFolder();
  const std::string text(reinterpret_cast<const char*>(data), size);
  // One spare slot past the table: a write there means the reader ignored its capacity.
  float widths[kv::kGlyphWidthCount + 1];
  widths[kv::kGlyphWidthCount] = -12345.0f;
  if (kv::ParseGlyphWidths(text, widths, kv::kGlyphWidthCount) > kv::kGlyphWidthCount)
    __builtin_trap();
  kv::fuzz::WriteWholeFile("font_size.dat", data, size);
  if (kv::ReadGlyphWidths("font_size.dat", widths, kv::kGlyphWidthCount) > kv::kGlyphWidthCount)
    __builtin_trap();
  if (widths[kv::kGlyphWidthCount] != -12345.0f) __builtin_trap();
  return 0;
}
