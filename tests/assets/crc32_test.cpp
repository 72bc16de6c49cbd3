// CRC-32 (non-reflected, polynomial 0x04C11DB7) against its check values.
#include "assets/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kv {
namespace {

TEST(Crc32Test, CheckValues) {
  struct Case {
    const char* text;
    std::uint32_t crc;
  } cases[] = {
      {"123456789", 0xFC891918u},
      {"", 0x00000000u},
      {"a", 0x19939B6Bu},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc32(reinterpret_cast<const std::uint8_t*>(c.text), std::strlen(c.text)), c.crc)
        << c.text;
  }
}

}  // namespace
}  // namespace kv
