// Letterbox arithmetic: see letterbox.h.
#include "platform/system/letterbox.h"

namespace kv {

PixelRect LetterboxRect(std::uint32_t frameWidth, std::uint32_t frameHeight, int targetWidth,
                        int targetHeight) {
  PixelRect r;
  if (frameWidth == 0 || frameHeight == 0 || targetWidth <= 0 || targetHeight <= 0) return r;
  // Compare the aspects in integers so equal aspects give exactly the full target.
  const std::int64_t fw = frameWidth, fh = frameHeight, tw = targetWidth, th = targetHeight;
  if (tw * fh <= th * fw) {  // target is narrower: bars top and bottom
    r.width = targetWidth;
    r.height = static_cast<int>(tw * fh / fw);
  } else {  // bars left and right
    r.height = targetHeight;
    r.width = static_cast<int>(th * fw / fh);
  }
  r.x = (targetWidth - r.width) / 2;
  r.y = (targetHeight - r.height) / 2;
  return r;
}

}  // namespace kv
