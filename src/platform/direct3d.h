// The device factory: adapters, display modes, format checks, device creation.
//
// This is what the framework's device enumeration walks. The implementation in
// platform/system/ offers one adapter (the display SDL reports, or a headless
// one when there is none) with two device types: HAL, the OpenGL device, and
// REF, the software device.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/d3d_types.h"
#include "platform/device.h"

namespace kv {

class Direct3D {
 public:
  virtual ~Direct3D() = default;

  virtual std::uint32_t GetAdapterCount() const = 0;
  virtual Result GetAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                      D3DADAPTER_IDENTIFIER8* out) const = 0;
  virtual std::uint32_t GetAdapterModeCount(std::uint32_t adapter) const = 0;
  virtual Result EnumAdapterModes(std::uint32_t adapter, std::uint32_t mode,
                                  D3DDISPLAYMODE* out) const = 0;
  virtual Result GetAdapterDisplayMode(std::uint32_t adapter, D3DDISPLAYMODE* out) const = 0;
  virtual Result CheckDeviceType(std::uint32_t adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                 D3DFORMAT backBufferFormat, bool windowed) const = 0;
  virtual Result CheckDeviceFormat(std::uint32_t adapter, D3DDEVTYPE type,
                                   D3DFORMAT adapterFormat, std::uint32_t usage,
                                   D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat) const = 0;
  virtual Result CheckDepthStencilMatch(std::uint32_t adapter, D3DDEVTYPE type,
                                        D3DFORMAT adapterFormat, D3DFORMAT renderTargetFormat,
                                        D3DFORMAT depthStencilFormat) const = 0;
  // S_OK when render targets of `surfaceFormat` can have `type` samples per pixel.
  // D3DMULTISAMPLE_NONE is always offered; a factory that offers nothing more keeps this.
  virtual Result CheckDeviceMultiSampleType(std::uint32_t adapter, D3DDEVTYPE deviceType,
                                            D3DFORMAT surfaceFormat, bool windowed,
                                            D3DMULTISAMPLE_TYPE type) const {
    (void)adapter, (void)deviceType, (void)surfaceFormat, (void)windowed;
    return type == D3DMULTISAMPLE_NONE ? S_OK : D3DERR_NOTAVAILABLE;
  }
  virtual Result GetDeviceCaps(std::uint32_t adapter, D3DDEVTYPE type, D3DCAPS8* out) const = 0;
  // focusWindow is borrowed; params may be adjusted (e.g. a windowed back buffer size).
  virtual Result CreateDevice(std::uint32_t adapter, D3DDEVTYPE type, Window* focusWindow,
                              std::uint32_t behaviourFlags, D3DPRESENT_PARAMETERS* params,
                              std::unique_ptr<Device>* out) = 0;
};

}  // namespace kv
