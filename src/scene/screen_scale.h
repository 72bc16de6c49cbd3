// The virtual screen of screen-space drawing: 1000 units across, any height.
//
// Both axes are scaled by the same factor, back-buffer width / 1000, so one
// vertical unit equals one horizontal unit on any back buffer.
#pragma once

#include <cstdint>

namespace kv {

struct ScreenScale {
  float sx = 1.0f;
  float sy = 1.0f;

  static ScreenScale FromWidth(std::uint32_t backBufferWidth) {
    const float s = static_cast<float>(backBufferWidth) * 0.001f;
    return {s, s};
  }
};

}  // namespace kv
