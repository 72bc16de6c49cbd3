// Reading the glyph-width numbers.
#include "assets/glyph_widths.h"

#include "assets/text_tokens.h"
#include "platform/regular_file.h"

namespace kv {

// Fills a caller's width table from text, stopping at the first token that is not a number, and
// reads that text from a file when asked.
std::size_t ParseGlyphWidths(const std::string& text, float* widths, std::size_t capacity) {
  TextTokenReader reader(text);
  std::string token;
  std::size_t count = 0;
  while (count < capacity && reader.Next(token)) {
    float value = 0.0f;
    if (!ParseDecimalFloat(token, value)) break;
    widths[count++] = value;
  }
  return count;
}

std::size_t ReadGlyphWidths(const std::string& fileName, float* widths, std::size_t capacity) {
  std::string text, why;
  bool missing = false;
  // Missing and unreadable files are treated alike: the table stays untouched.
  if (!ReadRegularFile(fileName, kMaxTextFileBytes, &text, &missing, &why)) return 0;
  return ParseGlyphWidths(text, widths, capacity);
}

}  // namespace kv
