// Size limits shared by the decoders: no texture of the system comes near them, and
// they stop a forged header from asking for gigabytes before any pixel is read.
#pragma once

#include <cstdint>

namespace kv {

constexpr std::uint32_t kMaxImageSide = 16384;
constexpr std::uint64_t kMaxImagePixels = std::uint64_t(1) << 26;  // 64 Mpixel

inline bool ImageSizeAcceptable(std::uint64_t width, std::uint64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

}  // namespace kv
