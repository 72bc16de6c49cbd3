// Creation of the OpenGL context the device draws with.
//
// The device needs a compatibility-profile context (the fixed-function
// pipeline) of version 3.3 or later (framebuffer objects, sampler objects,
// depth clamping, first-vertex flat shading, BGRA vertex colours). The SDL
// context attributes are set for the creation only and restored afterwards.
// Depends on SDL2.
#pragma once

#include <SDL.h>

#include <string>

namespace kv {

// A context for `window`, made current; null, with the reason in *error (may be
// null), when none fits.
SDL_GLContext CreateFixedFunctionContext(SDL_Window* window, std::string* error);

}  // namespace kv
