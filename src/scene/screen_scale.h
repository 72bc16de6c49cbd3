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

// The notice's top edge in virtual units: 720, where a 4:3 screen puts it 30 units above
// the bottom, and as far above the bottom on wider screens, where 720 lies below the edge.
inline float NoticeTop(std::uint32_t backBufferWidth, std::uint32_t backBufferHeight) {
  if (backBufferWidth == 0) return 720.0f;
  const float virtualHeight =
      static_cast<float>(backBufferHeight) * 1000.0f / static_cast<float>(backBufferWidth);
  return virtualHeight - 30.0f < 720.0f ? virtualHeight - 30.0f : 720.0f;
}

}  // namespace kv
