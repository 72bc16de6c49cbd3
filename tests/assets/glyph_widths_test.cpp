// Glyph-width file: numbers into the table, the stopping rules and clamping.
#include "assets/glyph_widths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cfloat>
#include <fstream>
#include <vector>

namespace kv {
namespace {

TEST(GlyphWidthsTest, StoppingRules) {
  struct Case {
    const char* text;
    std::vector<float> expected;  // entries read, from 0
  } cases[] = {
      {"0.5 0.25\n1\t-2 +3.5e-1\r\n", {0.5f, 0.25f, 1.0f, -2.0f, 0.35f}},
      {"", {}},
      {"  \n\n", {}},
      {"0.5 0.6 x 0.7", {0.5f, 0.6f}},  // stops at a token that is no number
      {"0.5 0.6abc 0.7", {0.5f}},       // a number must fill its token
      {".5 5. 1E2 2e+1", {0.5f, 5.0f, 100.0f, 20.0f}},
      {"1e 2", {}},   // exponent without digits
      {"inf 1", {}},  // not a decimal number
      {"1e39 -1e39 1e-50 1e400 -1e-400", {FLT_MAX, -FLT_MAX, 0.0f, FLT_MAX, -0.0f}},
  };
  for (const Case& c : cases) {
    std::array<float, kGlyphWidthCount> widths;
    widths.fill(7.0f);
    const std::size_t n = ParseGlyphWidths(c.text, widths.data(), widths.size());
    ASSERT_EQ(n, c.expected.size()) << '"' << c.text << '"';
    for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(widths[i], c.expected[i]) << c.text << " #" << i;
    EXPECT_EQ(widths[n], 7.0f) << "entries not read keep their value";
  }
}

TEST(GlyphWidthsTest, SurplusNumbersAreIgnored) {
  std::string text;
  for (int i = 0; i < 250; ++i) text += std::to_string(i) + " ";
  std::array<float, kGlyphWidthCount + 1> widths{};
  widths.back() = -1.0f;  // guard entry past the table
  EXPECT_EQ(ParseGlyphWidths(text, widths.data(), kGlyphWidthCount), kGlyphWidthCount);
  EXPECT_EQ(widths[199], 199.0f);
  EXPECT_EQ(widths.back(), -1.0f);
}

TEST(GlyphWidthsTest, ReadsFileAndMissingFileReadsNothing) {
  char path[] = "/tmp/kv_font_size_XXXXXX";
  const int fd = ::mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  std::ofstream(path) << "0.5 0.3 0.75\n";
  std::array<float, kGlyphWidthCount> widths{};
  EXPECT_EQ(ReadGlyphWidths(path, widths), 3u);
  EXPECT_EQ(widths[2], 0.75f);
  ::unlink(path);
  EXPECT_EQ(ReadGlyphWidths(path, widths), 0u);
  EXPECT_EQ(widths[0], 0.5f);                      // untouched
  EXPECT_EQ(ReadGlyphWidths("/tmp", widths), 0u);  // a folder reads nothing either
}

}  // namespace
}  // namespace kv
