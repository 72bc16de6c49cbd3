// Table-driven, non-reflected CRC-32.
#include "assets/crc32.h"

#include <array>

namespace kv {

// Computes the checksum a byte at a time, using a table that holds the result of eight
// shift-and-xor steps for each possible top byte.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count, std::uint32_t polynomial) {
  std::array<std::uint32_t, 256> table;
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t v = i << 24;
    for (int bit = 0; bit < 8; ++bit) v = (v & 0x80000000u) ? (v << 1) ^ polynomial : v << 1;
    table[i] = v;
  }
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < count; ++i)
    crc = (crc << 8) ^ table[((crc >> 24) ^ bytes[i]) & 0xFFu];
  // With count 0 the loop is skipped and this returns 0.
  return ~crc;
}

}  // namespace kv
