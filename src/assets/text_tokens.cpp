// Token reading and number parsing for the text data files.
#include "assets/text_tokens.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <system_error>

namespace kv {

namespace {

// Cuts a text into runs of non-white characters and turns such a run into a number, independent of
// the locale. The reader skips white space first and then takes a token, counting newlines only
// while skipping. The number parsers hold no state and accept a token only if it is used up to its
// last character.
bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

bool ParseDecimalFloat(const std::string& token, float& value) {
  // Check the shape first: from_chars would also take "inf", "nan" and hex.
  std::size_t i = 0, n = token.size();
  if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < n && IsDigit(token[i])) ++i, ++digits;
  if (i < n && token[i] == '.') {
    ++i;
    while (i < n && IsDigit(token[i])) ++i, ++digits;
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, while "." and an empty
  // token stop here.
  if (digits == 0) return false;
  if (i < n && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t expDigits = 0;
    while (i < n && IsDigit(token[i])) ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  if (i != n) return false;

  // from_chars takes no leading '+'.
  const char* first = token.data() + (token[0] == '+' ? 1 : 0);
  const char* last = token.data() + n;
  double d = 0.0;
  const std::from_chars_result r = std::from_chars(first, last, d);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large or too small even for a double: the exponent's sign tells which.
    const std::size_t e = token.find_first_of("eE");
    const bool tiny = e != std::string::npos && e + 1 < n && token[e + 1] == '-';
    const bool negative = token[0] == '-';
    // "1e999" becomes DBL_MAX here and FLT_MAX below; "1e-999" becomes 0.
    d = tiny ? 0.0 : (negative ? -DBL_MAX : DBL_MAX);
  } else if (r.ec != std::errc() || r.ptr != last) {
    return false;
  }
  // Clamped while still a double, because converting a value outside float's range is undefined.
  if (d > FLT_MAX) d = FLT_MAX;
  if (d < -FLT_MAX) d = -FLT_MAX;
  value = static_cast<float>(d);
  return true;
}

// value counts only when the result is true: "12abc" stores 12 and still returns false.
bool ParseDecimalInteger(const std::string& token, std::int64_t& value) {
  if (token.empty()) return false;
  const char* first = token.data() + (token[0] == '+' ? 1 : 0);
  const char* last = token.data() + token.size();
  // With its plus skipped, "+-5" would otherwise parse as -5.
  if (first == last || (token[0] == '+' && *first == '-')) return false;
  const std::from_chars_result r = std::from_chars(first, last, value);
  return r.ec == std::errc() && r.ptr == last;
}

void TextTokenReader::SkipSpace() {
  while (pos_ < text_.size() && IsSpace(text_[pos_])) {
    if (text_[pos_] == '\n') ++line_;
    ++pos_;
  }
}

bool TextTokenReader::AtEnd() {
  SkipSpace();
  return pos_ >= text_.size();
}

bool TextTokenReader::Next(std::string& token) {
  if (AtEnd()) return false;
  const std::size_t start = pos_;
  while (pos_ < text_.size() && !IsSpace(text_[pos_])) ++pos_;
  token.assign(text_, start, pos_ - start);
  // Copied because a later AtEnd may move line_ past newlines, while Line() must still name this
  // token's line.
  tokenLine_ = line_;
  return true;
}

}  // namespace kv
