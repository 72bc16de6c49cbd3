// The OpenGL device (not yet drawing): the factory reports that no context
// can be had, so callers fall back to the software device.
#include "platform/gl/gl_device.h"

namespace kv {

Result CreateGlDevice(SDL_Window* window, const D3DPRESENT_PARAMETERS& params,
                      std::unique_ptr<Device>* out) {
  if (out) out->reset();
  return D3DERR_NOTAVAILABLE;
}

bool OpenGlAvailable() { return false; }

}  // namespace kv
