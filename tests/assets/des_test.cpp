// DES against published known-answer vectors, and CBC chaining.
#include "assets/des.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kv {
namespace {

// Checks single DES blocks against known answers and then the chaining of several blocks. Bytes
// lays a 64-bit number out with the most significant byte first, so 0x0123456789ABCDEF begins with
// 0x01 and ends with 0xEF. That lets the vectors be written as numbers and used for keys, byte
// blocks and comparisons.
DesBlock Bytes(std::uint64_t v) {
  DesBlock b;
  for (int i = 7; i >= 0; --i, v >>= 8) b[i] = static_cast<std::uint8_t>(v);
  return b;
}

TEST(DesTest, KnownAnswerVectors) {
  struct Case {
    std::uint64_t key, plain, cipher;
  } cases[] = {
      {0x133457799BBCDFF1ull, 0x0123456789ABCDEFull, 0x85E813540F0AB405ull},
      {0x0E329232EA6D0D73ull, 0x8787878787878787ull, 0x0000000000000000ull},
      {0x0123456789ABCDEFull, 0x4E6F772069732074ull, 0x3FA40E8A984D4815ull},  // "Now is t"
      {0x0000000000000000ull, 0x0000000000000000ull, 0x8CA64DE9C1B123A7ull},
      {0xFFFFFFFFFFFFFFFFull, 0xFFFFFFFFFFFFFFFFull, 0x7359B2163E4EDC58ull},
      {0x0101010101010101ull, 0x8000000000000000ull, 0x95F8A5E5DD31D900ull},  // variable text
      {0x0101010101010101ull, 0x4000000000000000ull, 0xDD7F121CA5015619ull},
      {0x8001010101010101ull, 0x0000000000000000ull, 0x95A8D72813DAA94Dull},  // variable key
  };
  for (const Case& c : cases) {
    const DesBlock key = Bytes(c.key);
    const Des des(key.data());
    EXPECT_EQ(des.Encrypt(c.plain), c.cipher) << std::hex << c.key;
    EXPECT_EQ(des.Decrypt(c.cipher), c.plain) << std::hex << c.key;

    // The byte interface must agree with the integer one, which also pins its byte order.
    const DesBlock plain = Bytes(c.plain);
    DesBlock out;
    des.EncryptBlock(plain.data(), out.data());
    EXPECT_EQ(out, Bytes(c.cipher));
  }
}

TEST(DesTest, ParityBitsOfTheKeyAreIgnored) {
  // Where the two keys differ, it is only in the lowest bit of a byte: 0x13 against 0x12, 0x57
  // against 0x56. DES does not use that bit.
  const DesBlock a = Bytes(0x133457799BBCDFF1ull), b = Bytes(0x123456789ABCDEF0ull);
  EXPECT_EQ(Des(a.data()).Encrypt(0x0123456789ABCDEFull),
            Des(b.data()).Encrypt(0x0123456789ABCDEFull));
}

TEST(DesTest, CbcPublishedExample) {
  // Three-block CBC example with a non-zero IV.
  const DesBlock key = Bytes(0x0123456789ABCDEFull), iv = Bytes(0x1234567890ABCDEFull);
  const Des des(key.data());
  std::uint8_t data[24];
  // The text is exactly 24 characters, three blocks without padding. The terminating NUL is not
  // copied.
  std::memcpy(data, "Now is the time for all ", 24);
  DesCbcEncrypt(des, iv, data, 3);
  const std::uint64_t expected[] = {0xE5C7CDDE872BF27Cull, 0x43E934008C389C0Full,
                                    0x683788499A7C05F6ull};
  for (int i = 0; i < 3; ++i) {
    DesBlock block;
    std::memcpy(block.data(), data + 8 * i, 8);
    EXPECT_EQ(block, Bytes(expected[i])) << "block " << i;
  }
  // Source and target are the same buffer, so each ciphertext block must be kept until the block
  // after it has been decrypted.
  DesCbcDecrypt(des, iv, data, data, 3);  // in place
  EXPECT_EQ(std::memcmp(data, "Now is the time for all ", 24), 0);
}

}  // namespace
}  // namespace kv
