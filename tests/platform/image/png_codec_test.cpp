// PNG round trip through the writer and decoder, and refusal of damaged files.
#include "platform/image/png_codec.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace kv {
namespace {

std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(PngCodec, WriteThenDecodeGivesSamePixels) {
  const std::uint32_t pixels[6] = {0xFF102030, 0x80FFFFFF, 0x00000000,
                                   0xFFFF0000, 0xFF00FF00, 0x7F0000FF};
  std::string err;
  const std::string path = "png_codec_test_roundtrip.png";
  ASSERT_TRUE(WritePng(path, pixels, 3, 2, &err)) << err;
  Image img;
  ASSERT_TRUE(ReadPngFile(path, &img, &err)) << err;
  EXPECT_EQ(img.width, 3u);
  EXPECT_EQ(img.height, 2u);
  EXPECT_TRUE(img.hasAlpha);
  ASSERT_EQ(img.argb.size(), 6u);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(img.argb[i], pixels[i]) << i;
}

TEST(PngCodec, RefusesTruncatedAndDamagedFiles) {
  std::vector<std::uint32_t> pixels(32 * 32, 0xFF336699);
  for (std::size_t i = 0; i < pixels.size(); ++i)
    pixels[i] ^= static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
  std::string err;
  const std::string path = "png_codec_test_trunc.png";
  ASSERT_TRUE(WritePng(path, pixels.data(), 32, 32, &err)) << err;
  std::vector<std::uint8_t> bytes = ReadAll(path);
  Image img;
  for (std::size_t cut : {std::size_t(0), std::size_t(7), std::size_t(20), std::size_t(40),
                          bytes.size() / 2, bytes.size() - 13}) {
    err.clear();
    EXPECT_FALSE(DecodePng(bytes.data(), cut, &img, &err)) << "cut at " << cut;
    EXPECT_FALSE(err.empty());
  }
  std::vector<std::uint8_t> damaged = bytes;
  for (std::size_t i = 60; i < damaged.size() - 20; i += 7) damaged[i] ^= 0x5A;
  EXPECT_FALSE(DecodePng(damaged.data(), damaged.size(), &img, &err));
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", pixels.data(), 32, 32, &err));
}

}  // namespace
}  // namespace kv
