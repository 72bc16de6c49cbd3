// Fuzzes the tga image decoder on its own: any input must decode to an image of the
// size it claims or be refused with a message; no crash, over-read, hang or leak.
// Depends on platform/image.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/image/image_decode.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kv::Image image;
  [[maybe_unused]] kv::D3DFORMAT format = kv::D3DFMT_UNKNOWN;
  std::string error;
  if (kv::DecodeTga(data, size, &image, &format, &error)) {
    if (image.argb.size() != std::size_t{image.width} * image.height) __builtin_trap();
  } else if (error.empty()) {
    __builtin_trap();
  }
  return 0;
}
