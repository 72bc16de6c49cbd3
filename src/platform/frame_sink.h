// Where a software-rendered frame is shown.
//
// The reference device renders into memory; the window layer implements this
// to put the finished frame on screen (scaled to the window with its aspect
// kept). A device without a sink renders headless.
#pragma once

#include <cstdint>

namespace kv {

class FrameSink {
 public:
  virtual ~FrameSink() = default;
  // argb: width * height words, row after row, top row first; valid during the call only.
  // A device may call it from a thread other than the one that presents (one call at a
  // time, in the order of the presents).
  virtual void ShowFrame(const std::uint32_t* argb, std::uint32_t width, std::uint32_t height) = 0;
};

}  // namespace kv
