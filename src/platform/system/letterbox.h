// Where a frame goes inside a window: scaled to fit with its aspect kept.
//
// Pure arithmetic shared by the window-surface sink and its tests; the rest
// of the window is black bars.
#pragma once

#include <cstdint>

namespace kv {

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// The largest rectangle of the frame's aspect that fits the target, centred.
PixelRect LetterboxRect(std::uint32_t frameWidth, std::uint32_t frameHeight, int targetWidth,
                        int targetHeight);

}  // namespace kv
