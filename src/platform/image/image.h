// The decoded image every decoder produces: 32-bit ARGB texels, top row first.
//
// Decoders live beside this header, one per file format; turning an image into
// a device texture is the d3dx layer's job. Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <vector>

namespace kv {

struct Image {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> argb;  // width * height texels, alpha in the top byte
  bool hasAlpha = false;            // the file carried an alpha channel (or a colour key)
};

}  // namespace kv
