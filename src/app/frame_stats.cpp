// Frame statistics: see frame_stats.h.
#include "app/frame_stats.h"

#include <cstdio>

namespace kv {

// Counts calls and, once more than a second has passed, turns the count into a rate and a display
// text. Until then the previous rate and text stay valid.
const char* DepthFormatSuffix(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D32:
      return " (D32)";
    case D3DFMT_D15S1:
      return " (D15S1)";
    case D3DFMT_D24S8:
      return " (D24S8)";
    case D3DFMT_D24X8:
      return " (D24X8)";
    case D3DFMT_D24X4S4:
      return " (D24X4S4)";
    case D3DFMT_D16:
      return " (D16)";
    default:
      return "";
  }
}

bool FrameStats::Update(double t, const D3DSURFACE_DESC& backBuffer, D3DFORMAT displayFormat,
                        bool useDepthBuffer, D3DFORMAT depthStencilFormat) {
  ++frames_;
  const double since = t - lastUpdate_;
  if (!(since > 1.0)) return false;
  // Divides by the time really elapsed, not by one second: 90 frames in 1.5 s give 60.
  framesPerSecond_ = static_cast<float>(frames_ / since);
  frames_ = 0;
  lastUpdate_ = t;
  char buffer[64];  // the text needs at most 41 characters; snprintf cuts safely either way
  // Any display format other than X8R8G8B8 is shown as 16 bits.
  std::snprintf(buffer, sizeof buffer, "%.02f fps (%dx%dx%d)", framesPerSecond_,
                static_cast<int>(backBuffer.width), static_cast<int>(backBuffer.height),
                displayFormat == D3DFMT_X8R8G8B8 ? 32 : 16);
  text_ = buffer;
  if (useDepthBuffer) text_ += DepthFormatSuffix(depthStencilFormat);
  return true;
}

}  // namespace kv
