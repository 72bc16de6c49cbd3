// A picture header that claims far more pixels than its file holds is refused before the
// pixels are allocated: an 82-byte file must not cost hundreds of megabytes first.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "platform/image/image_decode.h"

namespace {
std::atomic<std::size_t> largest{0};
}  // namespace

void* operator new(std::size_t size) {
  std::size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// This file's own new allocates with malloc, so free is the match the warning cannot see.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
#pragma GCC diagnostic pop

namespace kv {
namespace {

using Bytes = std::vector<std::uint8_t>;

void Put(Bytes* b, std::uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b->push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

Bytes Tga(int type, int depth) {
  Bytes b = {0, 0, static_cast<std::uint8_t>(type)};
  Put(&b, 0, 5);
  Put(&b, 0, 4);
  Put(&b, 16384, 2);
  Put(&b, 4096, 2);
  b.push_back(static_cast<std::uint8_t>(depth));
  b.push_back(0);
  b.resize(82, 0x7F);  // a few pixels' worth of data
  return b;
}

Bytes Dds(bool compressed) {
  Bytes b = {'D', 'D', 'S', ' '};
  Put(&b, 124, 4);
  Put(&b, 0x1007, 4);
  Put(&b, 4096, 4);   // height
  Put(&b, 16384, 4);  // width
  b.resize(80, 0);
  Put(&b, compressed ? 0x4 : 0x40, 4);  // pixel format flags: four-cc or RGB
  b.insert(b.end(), {'D', 'X', 'T', '1'});
  Put(&b, 32, 4);
  Put(&b, 0xFF0000, 4);
  Put(&b, 0xFF00, 4);
  Put(&b, 0xFF, 4);
  Put(&b, 0, 4);
  b.resize(128, 0);
  b.resize(128 + 82, 0x55);
  return b;
}

TEST(ImageHeaderCost, ForgedSizesAreRefusedBeforeAllocating) {
  const struct {
    const char* name;
    Bytes file;
  } cases[] = {
      {"TGA true colour", Tga(2, 32)},
      {"TGA run-length", Tga(10, 24)},
      {"TGA grey", Tga(3, 8)},
      {"DDS DXT1", Dds(true)},
      {"DDS 32-bit", Dds(false)},
  };
  for (const auto& c : cases) {
    Image img;
    std::string why;
    largest = 0;
    EXPECT_FALSE(DecodeImage(c.file.data(), c.file.size(), &img, nullptr, &why)) << c.name;
    EXPECT_LT(largest.load(), std::size_t(1) << 20) << c.name << ": " << why;
    EXPECT_NE(why.find("truncated"), std::string::npos) << c.name << ": " << why;
  }
}

}  // namespace
}  // namespace kv
