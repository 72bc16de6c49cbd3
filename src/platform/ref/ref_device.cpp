// The reference device: back-buffer ownership, clear, present and read-back.
// Drawing itself is split out (geometry, rasterizer); see ref_device.h.
#include "platform/ref/ref_device.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace kv {

namespace {

class RefDevice : public Device {
 public:
  RefDevice(const D3DPRESENT_PARAMETERS& params, FrameSink* sink)
      : Device(D3DDEVTYPE_REF, params), sink_(sink) {
    Allocate(params);
  }

  Result TestCooperativeLevel() override { return S_OK; }

  bool ReadFrame(std::vector<std::uint32_t>* argb, std::uint32_t* width,
                 std::uint32_t* height) override {
    if (!argb || !width || !height || !hasFrame_) return false;
    *argb = front_;
    *width = width_;
    *height = height_;
    return true;
  }

 protected:
  Result Draw(const DrawCall&) override { return S_OK; }

  Result PresentFrame() override {
    front_.resize(colour_.size());
    if (GammaIsIdentity()) {
      for (std::size_t i = 0; i < colour_.size(); ++i) front_[i] = colour_[i] | 0xFF000000u;
    } else {
      const std::uint8_t* r = GammaLut(0);
      const std::uint8_t* g = GammaLut(1);
      const std::uint8_t* b = GammaLut(2);
      for (std::size_t i = 0; i < colour_.size(); ++i) {
        const std::uint32_t c = colour_[i];
        front_[i] = 0xFF000000u | (std::uint32_t(r[(c >> 16) & 255]) << 16) |
                    (std::uint32_t(g[(c >> 8) & 255]) << 8) | b[c & 255];
      }
    }
    hasFrame_ = true;
    if (sink_ && width_ && height_) sink_->ShowFrame(front_.data(), width_, height_);
    return S_OK;
  }

  Result ClearTargets(std::uint32_t flags, ArgbColour colour, float z, std::uint32_t) override {
    if (flags & D3DCLEAR_TARGET) std::fill(colour_.begin(), colour_.end(), colour);
    if (flags & D3DCLEAR_ZBUFFER) std::fill(depth_.begin(), depth_.end(), z);
    return S_OK;
  }

  Result ResetBackBuffer(const D3DPRESENT_PARAMETERS& params) override {
    Allocate(params);
    return S_OK;
  }

 private:
  void Allocate(const D3DPRESENT_PARAMETERS& params) {
    width_ = params.backBufferWidth;
    height_ = params.backBufferHeight;
    colour_.assign(std::size_t(width_) * height_, 0xFF000000u);
    depth_.assign(params.enableAutoDepthStencil ? colour_.size() : 0, 1.0f);
    hasFrame_ = false;
  }

  FrameSink* sink_;
  std::uint32_t width_ = 0, height_ = 0;
  std::vector<std::uint32_t> colour_;
  std::vector<float> depth_;
  std::vector<std::uint32_t> front_;
  bool hasFrame_ = false;
};

}  // namespace

std::unique_ptr<Device> CreateRefDevice(const D3DPRESENT_PARAMETERS& params, FrameSink* sink) {
  return std::make_unique<RefDevice>(params, sink);
}

}  // namespace kv
