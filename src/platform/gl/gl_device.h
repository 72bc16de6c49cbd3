// The OpenGL device: the hardware back end of the device interface.
//
// Draws with OpenGL's fixed-function pipeline (compatibility profile) into an
// offscreen framebuffer at the back-buffer size and shows it in the window,
// scaled with its aspect kept and the device's gamma lookup applied. The
// window belongs to the caller (created with SDL_WINDOW_OPENGL); the device
// creates and owns the GL context. Depends on SDL2 and OpenGL.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/d3d_types.h"
#include "platform/device.h"

struct SDL_Window;

namespace kv {

// Creates the device drawing into `window` (borrowed: destroy the device before
// the window). Fails (negative result, *out left empty, the reason in *error
// when `error` is given) when no suitable GL context can be had for the window.
Result CreateGlDevice(SDL_Window* window, const D3DPRESENT_PARAMETERS& params,
                      std::unique_ptr<Device>* out, std::string* error = nullptr);

// The same device drawing into a hidden window of its own, for tests and
// headless rendering; starts SDL's video subsystem if nobody has. Fails as
// CreateGlDevice does.
Result CreateOffscreenGlDevice(const D3DPRESENT_PARAMETERS& params, std::unique_ptr<Device>* out,
                               std::string* error = nullptr);

// What the OpenGL implementation here offers the device. The first call probes
// with a hidden window; later calls reuse the answer.
struct OpenGlFacts {
  bool available = false;        // a context with the fixed-function pipeline can be had
  std::string renderer;          // GL_RENDERER, such as "llvmpipe (LLVM 15.0.6, 256 bits)"
  std::vector<int> sampleCounts;  // multisample counts of an opaque back buffer, ascending
};
const OpenGlFacts& ProbeOpenGl();
// The probe keeps its context for the first device to draw with; a program that will make
// none (the software device took over) lets it go here.
void ReleaseProbeContext();
inline bool OpenGlAvailable() {
  return ProbeOpenGl().available;
}

}  // namespace kv
