// A GLSL program from its two sources, for the device's few fixed shaders.
#pragma once

#include "platform/gl/gl_api.h"

namespace kv {

// Compiles both sources and links them; 0 when either fails to compile or the link fails
// (the caller then keeps its fixed-function road). Needs a current context.
GLuint LinkShaderProgram(const char* vertexSource, const char* fragmentSource);

}  // namespace kv
