// CRC-32 without reflection (the BZIP2 variant with polynomial 0x04C11DB7):
// initial 0xFFFFFFFF, most significant bit first, final inversion.
// Check value: "123456789" gives 0xFC891918. Depends on nothing.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kv {

constexpr std::uint32_t kCrc32Polynomial = 0x04C11DB7u;

// The 256-entry table is built per call from the polynomial, so there is no
// shared cache to keep in step; the settings text is a few dozen bytes.
std::uint32_t Crc32(const std::uint8_t* bytes, std::size_t count,
                    std::uint32_t polynomial = kCrc32Polynomial);

}  // namespace kv
