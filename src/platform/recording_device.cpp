// Recording device: see recording_device.h.
#include "platform/recording_device.h"

#include <cstring>

namespace kv {

// Answers device calls by counting them or copying their data, so that a test can inspect them
// afterwards. Draws are appended with their own vertex and index copies, while presents, clears
// and resets only raise counters. Call results are S_OK unless the test has queued others for
// TestCooperativeLevel.
D3DPRESENT_PARAMETERS RecordingDevice::DefaultParameters() {
  D3DPRESENT_PARAMETERS p;
  p.backBufferWidth = 800;
  p.backBufferHeight = 600;
  p.backBufferFormat = D3DFMT_X8R8G8B8;
  p.backBufferCount = 1;
  p.windowed = true;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = D3DFMT_D16;
  return p;
}

RecordingDevice::RecordingDevice(const D3DPRESENT_PARAMETERS& params, D3DDEVTYPE type)
    : Device(type, params) {
  SetCallLog(&log);
}

Result RecordingDevice::TestCooperativeLevel() {
  if (cooperativeResults.empty()) return S_OK;
  const Result r = cooperativeResults.front();
  cooperativeResults.pop_front();
  return r;
}

bool RecordingDevice::ReadFrame(std::vector<std::uint32_t>*, std::uint32_t*, std::uint32_t*) {
  return false;
}

Result RecordingDevice::Draw(const DrawCall& call) {
  RecordedDraw d;
  d.call = call;
  // The recorded call must not point into the caller's buffers, which may be gone when a test
  // looks.
  d.call.vertices = nullptr;
  d.call.indices = nullptr;
  const std::uint32_t n = VerticesForPrimitives(call.type, call.primitiveCount);
  if (call.indices) {
    d.indices.resize(n);
    // Indices are widened to 32 bits, though the recorded indices32 flag keeps the caller's value.
    for (std::uint32_t i = 0; i < n; ++i)
      d.indices[i] = call.indices32 ? static_cast<const std::uint32_t*>(call.indices)[i]
                                    : static_cast<const std::uint16_t*>(call.indices)[i];
    // Indices may refer to any vertex, so the whole declared range is copied; without indices, two
    // listed triangles need just 6 vertices.
    d.vertices.assign(call.vertices, call.vertices + std::size_t(call.vertexCount) * call.stride);
  } else {
    d.vertices.assign(call.vertices, call.vertices + std::size_t(n) * call.stride);
  }
  // Otherwise the record keeps a default-constructed state.
  if (keepDrawState) d.state = state_;
  draws.push_back(std::move(d));
  return S_OK;
}

Result RecordingDevice::PresentFrame() {
  ++presents;
  return S_OK;
}

Result RecordingDevice::ClearTargets(std::uint32_t, ArgbColour, float, std::uint32_t) {
  ++clears;
  return S_OK;
}

Result RecordingDevice::ResetBackBuffer(const D3DPRESENT_PARAMETERS&) {
  ++resets;
  return S_OK;
}

}  // namespace kv
