// The frame statistics: frames per second and the text the scene can overlay.
//
// Counts frames; about once a second (and on the very first frame, since the
// last update starts at 0) writes "%.02f fps (%dx%dx%d)" with the back-buffer
// size and the display's colour depth, followed by the depth-stencil format's
// name when a depth buffer is used.
#pragma once

#include <cstdint>
#include <string>

#include "platform/d3d_types.h"

namespace kv {

class FrameStats {
 public:
  // t: absolute time in seconds. True when the text was rewritten.
  bool Update(double t, const D3DSURFACE_DESC& backBuffer, D3DFORMAT displayFormat,
              bool useDepthBuffer, D3DFORMAT depthStencilFormat);

  float framesPerSecond() const { return framesPerSecond_; }
  const std::string& text() const { return text_; }

 private:
  std::uint32_t frames_ = 0;
  // Double: as a float, seconds since boot lose whole frames after months of uptime.
  double lastUpdate_ = 0.0;
  float framesPerSecond_ = 0.0f;
  std::string text_;
};

// " (D16)" and the like; empty for formats without a name here.
const char* DepthFormatSuffix(D3DFORMAT format);

}  // namespace kv
