// A frame sink that shows software-rendered frames in an SDL window's surface.
//
// Scales each frame to the window with its aspect kept and black bars around
// it. Internal to platform/system (it names SDL types).
#pragma once

#include <cstdint>

#include "platform/frame_sink.h"

struct SDL_Window;

namespace kv {

class SurfaceSink : public FrameSink {
 public:
  explicit SurfaceSink(SDL_Window* window) : window_(window) {}  // borrowed
  void ShowFrame(const std::uint32_t* argb, std::uint32_t width, std::uint32_t height) override;

 private:
  SDL_Window* window_;
};

}  // namespace kv
