// Reader of white-space separated tokens in the system's small text data
// files (glyph widths, lights).
//
// A token is a maximal run of non-white characters. Numbers must fill their
// token: "0.5abc" is not a number. Parsing is locale-independent. Depends on
// nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kv {

// Far above any glyph-width or lights file; a stray huge file is refused.
constexpr std::size_t kMaxTextFileBytes = std::size_t(16) << 20;

// Decimal number: optional sign, digits with an optional decimal point, an
// optional exponent. Values beyond the float range clamp to +-FLT_MAX.
bool ParseDecimalFloat(const std::string& token, float& value);
// Optional sign and decimal digits, within 64 bits.
bool ParseDecimalInteger(const std::string& token, std::int64_t& value);

class TextTokenReader {
 public:
  explicit TextTokenReader(const std::string& text) : text_(text) {}

  // True when only white space is left.
  bool AtEnd();
  // Next token; false at the end of the text.
  bool Next(std::string& token);
  // Line (from 1) of the token last returned by Next.
  std::size_t Line() const { return tokenLine_; }

 private:
  void SkipSpace();

  const std::string& text_;  // borrowed; outlives the reader
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t tokenLine_ = 1;
};

}  // namespace kv
