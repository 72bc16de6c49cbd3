// A device that draws nothing and remembers what it was asked to do.
//
// Tests use it to check call and state sequences without a window, and to
// script device loss: TestCooperativeLevel returns the queued results in
// order, then S_OK. Draws are kept with a copy of their vertices.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/device.h"

namespace kv {

class RecordingDevice : public Device {
 public:
  struct RecordedDraw {
    DrawCall call;                     // pointers cleared; see vertices/indices
    std::vector<std::uint8_t> vertices;
    std::vector<std::uint32_t> indices;
    DeviceState state;                 // the state at the draw
  };

  explicit RecordingDevice(const D3DPRESENT_PARAMETERS& params = DefaultParameters(),
                           D3DDEVTYPE type = D3DDEVTYPE_HAL);

  static D3DPRESENT_PARAMETERS DefaultParameters();  // 800x600 X8R8G8B8 with D16 depth

  Result TestCooperativeLevel() override;
  bool ReadFrame(std::vector<std::uint32_t>* argb, std::uint32_t* width,
                 std::uint32_t* height) override;

  // Results handed out by the next TestCooperativeLevel calls.
  std::deque<Result> cooperativeResults;
  std::vector<RecordedDraw> draws;
  std::vector<std::string> log;  // every call, see Device::SetCallLog
  int presents = 0;
  int clears = 0;
  int resets = 0;
  bool keepDrawState = false;  // copying the state per draw is costly; off by default

 protected:
  Result Draw(const DrawCall& call) override;
  Result PresentFrame() override;
  Result ClearTargets(std::uint32_t flags, ArgbColour colour, float z,
                      std::uint32_t stencil) override;
  Result ResetBackBuffer(const D3DPRESENT_PARAMETERS& params) override;
};

}  // namespace kv
