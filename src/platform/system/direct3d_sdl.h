// The Direct3D object of this platform: one adapter, HAL = OpenGL, REF = software.
//
// The adapter is the display SDL reports (or a headless one with common sizes
// when there is no display). HAL is the OpenGL device, offered only when an
// OpenGL context can be had; REF is the software device, drawing into the
// window surface, or headless. Depends on video.h, gl/ and ref/.
#pragma once

#include <memory>

#include "platform/direct3d.h"

namespace kv {

struct DeviceTypes {
  bool hal = true;  // offer the OpenGL device (when OpenGL is available)
  bool ref = true;  // offer the software device
};

// Null when SDL's video cannot be started.
std::unique_ptr<Direct3D> CreateDirect3D(DeviceTypes types);
inline std::unique_ptr<Direct3D> CreateDirect3D() {
  return CreateDirect3D(DeviceTypes{});
}

}  // namespace kv
