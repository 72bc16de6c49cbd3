// PNG round trip through the writer and decoder, and refusal of damaged files.
#include "platform/image/png_codec.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>
#include <vector>

namespace kv {
namespace {

// A file that cannot be opened reads as an empty vector, so a lost picture shows up as a mismatch
// in the comparison and not as an error here.
std::vector<std::uint8_t> ReadAll(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

TEST(PngCodec, WriteThenDecodeGivesSamePixels) {
  // Alpha runs through full, half and zero, and the texels must return bit for bit: premultiplying
  // on the way would turn 0x7F0000FF into 0x7F00007F.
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

// A disk that fills while the picture is written (here: a file-size limit of 4 KiB in a
// child process) leaves the earlier picture whole and no temporary file behind.
TEST(PngCodec, AFullDiskLeavesTheOldPictureWhole) {
  const std::string dir = std::string(KELVARA_BUILD_DIR) + "/png_full_" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
  const std::string path = dir + "/shot.png";
  const std::uint32_t small[1] = {0xFF00FF00};
  std::string err;
  ASSERT_TRUE(WritePng(path, small, 1, 1, &err)) << err;
  const std::vector<std::uint8_t> before = ReadAll(path);

  // The limit binds a whole process and a lowered hard limit stays lowered, so only a child takes
  // it on; the parent can still write afterwards.
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // writes past the limit then fail with EFBIG
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The multiplier is odd, so all 65536 pixels differ. A flat picture of this size would deflate
    // to well under 4096 bytes and never reach the limit.
    std::vector<std::uint32_t> noise(256 * 256);
    for (std::size_t i = 0; i < noise.size(); ++i)
      noise[i] = static_cast<std::uint32_t>(i * 2654435761u);
    std::string why;
    const bool wrote = WritePng(path, noise.data(), 256, 256, &why);
    ::_exit(!wrote && why.find(path + ": ") == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the write did not fail by name";
  EXPECT_EQ(ReadAll(path), before);
  std::vector<std::string> left;
  if (DIR* d = ::opendir(dir.c_str())) {
    // Names with a leading dot count as leftovers too; only the entries "." and ".." are passed
    // over.
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.' || (std::string(e->d_name) != "." && std::string(e->d_name) != ".."))
        left.push_back(e->d_name);
    ::closedir(d);
  }
  EXPECT_EQ(left, std::vector<std::string>{"shot.png"});
  std::remove(path.c_str());
  ::rmdir(dir.c_str());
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
  // Nothing at all, one byte short of the 8-byte signature, inside IHDR (bytes 8 to 32), inside
  // the next chunk's header, mid-file, and without the 12-byte IEND plus the last CRC byte before
  // it.
  for (std::size_t cut : {std::size_t(0), std::size_t(7), std::size_t(20), std::size_t(40),
                          bytes.size() / 2, bytes.size() - 13}) {
    err.clear();
    EXPECT_FALSE(DecodePng(bytes.data(), cut, &img, &err)) << "cut at " << cut;
    EXPECT_FALSE(err.empty());
  }
  std::vector<std::uint8_t> damaged = bytes;
  // Starting at 60 spares the signature and IHDR, and stopping 20 short spares IEND, so the
  // refusal has to come from the damaged chunks between them.
  for (std::size_t i = 60; i < damaged.size() - 20; i += 7) damaged[i] ^= 0x5A;
  EXPECT_FALSE(DecodePng(damaged.data(), damaged.size(), &img, &err));
  EXPECT_FALSE(WritePng("/nonexistent-dir/x.png", pixels.data(), 32, 32, &err));
}

}  // namespace
}  // namespace kv
