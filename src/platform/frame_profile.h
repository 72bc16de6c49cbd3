// What one frame cost a back end that can tell (the reference device), by kind
// of draw: the kinds are the labels the scene sets with Device::SetDrawLabel.
//
// Pixel counts: covered by a triangle, shaded (passed the depth test, so the
// texture and colour work ran), written (also passed the alpha test). Times are
// processor time summed over the device's threads: on several threads they add up
// to more than the frame's wall-clock time, and on a loaded machine they leave out
// the time a thread waits for a core.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kv {

struct DrawKindCost {
  std::string kind;  // the label, or "unlabelled"
  std::uint64_t draws = 0, triangles = 0;  // triangles after clipping and culling
  std::uint64_t covered = 0, shaded = 0, written = 0;
  double geometryMs = 0;  // vertex processing, clipping and set-up
  double pixelMs = 0;     // rasterization and pixel work
};

struct FrameProfile {
  std::uint32_t width = 0, height = 0;
  unsigned threads = 0;
  std::vector<DrawKindCost> kinds;  // in order of first draw
  std::vector<std::uint16_t> shadedPerPixel;  // width * height, rows top down; saturates
  double clearMs = 0;     // processor time of clears
  double wallMs = 0;      // wall-clock time of the frame's rendering (all its flushes)
};

}  // namespace kv
