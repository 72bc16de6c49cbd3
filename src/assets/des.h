// DES block cipher (FIPS 46-3) and CBC chaining over whole 8-byte blocks.
//
// Our own implementation for the enciphered settings file; bit 1 is the most
// significant bit of byte 0, as the standard numbers them. Padding and the
// file layout belong to settings.h. Depends on nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kv {

using DesBlock = std::array<std::uint8_t, 8>;

class Des {
 public:
  // The lowest bit of every key byte (the parity bit) is ignored.
  explicit Des(const std::uint8_t key[8]);

  void EncryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const;
  void DecryptBlock(const std::uint8_t in[8], std::uint8_t out[8]) const;

  // The same on blocks held as big-endian 64-bit numbers (byte 0 highest).
  std::uint64_t Encrypt(std::uint64_t block) const;
  std::uint64_t Decrypt(std::uint64_t block) const;

 private:
  std::array<std::uint64_t, 16> subkeys_{};  // 48 bits each, round 1 first
};

// CBC over `blocks` whole blocks in place: c[i] = E(p[i] ^ c[i-1]), c[-1] = iv.
void DesCbcEncrypt(const Des& des, const DesBlock& iv, std::uint8_t* data, std::size_t blocks);
// p[i] = D(c[i]) ^ c[i-1], c[-1] = iv; in and out may not overlap partially.
void DesCbcDecrypt(const Des& des, const DesBlock& iv, const std::uint8_t* in, std::uint8_t* out,
                   std::size_t blocks);

}  // namespace kv
