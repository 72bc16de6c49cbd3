// A platform for running the whole scene headless for a long time: one adapter whose
// devices skip rasterizing and keep nothing per draw (so a day of frames costs no memory),
// count the textures and vertex buffers alive, and can be told to report a lost device;
// no keys, no mouse, quiet message boxes, an empty registry and a clock that moves a
// fixed step per frame. Depends on app/ (AppPlatform) and platform/ (RecordingDevice).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/app_framework.h"
#include "platform/recording_device.h"

namespace kv::soak {

// Live device objects of every device the platform made.
struct ResourceCounts {
  std::int64_t textures = 0;
  std::int64_t vertexBuffers = 0;
};

// A device that draws nothing: the front end still resolves states and vertices.
class NullDevice : public RecordingDevice {
 public:
  NullDevice(const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type,
             std::shared_ptr<ResourceCounts> counts)
      : RecordingDevice(params, type), counts_(std::move(counts)) {
    SetCallLog(nullptr);  // the recording device's call log would grow every frame
  }
  std::unique_ptr<Texture> MakeTexture(std::uint32_t width, std::uint32_t height,
                                       std::uint32_t levels, D3DFORMAT format,
                                       D3DPOOL pool) override;
  std::unique_ptr<VertexBuffer> MakeVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                                 std::uint32_t fvf, D3DPOOL pool) override;
  std::uint64_t drawCalls = 0;

 protected:
  Result Draw(const DrawCall&) override {
    ++drawCalls;
    return S_OK;
  }

 private:
  std::shared_ptr<ResourceCounts> counts_;
};

struct SoakPlatformLog {
  std::vector<NullDevice*> devices;  // every device created, borrowed
  std::vector<std::string> boxes;    // message boxes shown
  std::shared_ptr<ResourceCounts> counts = std::make_shared<ResourceCounts>();
  NullDevice* Last() const { return devices.empty() ? nullptr : devices.back(); }
};

// Uses the headless video driver for the window. `step` is the seconds per frame.
AppPlatform MakeSoakPlatform(std::shared_ptr<SoakPlatformLog> log, double step = 0.05);

}  // namespace kv::soak
