// Numbers in text X files read exactly as the C library reads them: the fast path must give
// the same kind and the same double as strtod for every spelling a file can hold, including
// those it hands back to strtod (a leading '+', hex, out of range).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/d3dx/x_tokens.h"

namespace kv {
namespace {

XToken First(const std::string& text) {
  XTokenizer t(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), false, false);
  return t.Next();
}

TEST(XNumberTokens, EverySpellingMatchesStrtod) {
  for (const char* s :
       {"0", "7", "4294967295", "-3", "1.5", "-0.000123456789", "1.", ".5", "-.5e-3", "1e10",
        "6.02214076E23", "0.1", "0.30000000000000004", "1e-320", "1e999", "-1e999", "+2.5", "+7", "0x1A", "0x1p3", "-inf", "-nan",
        "3.4028235e38", "1.17549435e-38", "2.2250738585072014e-308"}) {
    SCOPED_TRACE(s);
    const XToken token = First(std::string(s) + ";");
    char* end = nullptr;
    const double expected = std::strtod(s, &end);
    ASSERT_EQ(*end, '\0');
    ASSERT_TRUE(token.kind == XTokenKind::Float || token.kind == XTokenKind::Integer);
    if (std::isnan(expected)) {
      EXPECT_TRUE(std::isnan(token.number));
    } else {
      EXPECT_EQ(std::memcmp(&token.number, &expected, sizeof expected), 0)
          << token.number << " vs " << expected;
    }
  }
}

TEST(XNumberTokens, WholeNumbersPastThirtyTwoBitsAreRefused) {
  EXPECT_THROW(First("4294967296;"), XSyntaxError);
  EXPECT_THROW(First("123456789012345678901234567890;"), XSyntaxError);
  EXPECT_EQ(First("4294967295;").integer, 4294967295u);
}

TEST(XNumberTokens, WordsThatOnlyStartLikeNumbersAreNames) {
  for (const char* s : {"-", "+", ".", "1abc", "-x", "3.4.5"}) {
    SCOPED_TRACE(s);
    EXPECT_EQ(First(std::string(s) + ";").kind, XTokenKind::Name);
  }
}

}  // namespace
}  // namespace kv
