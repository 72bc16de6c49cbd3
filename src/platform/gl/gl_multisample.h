// Which multisample counts the OpenGL implementation offers for the back buffer.
//
// The back buffer's multisampled colour (8 bits a channel, with or without
// alpha) and its 24-bit depth must both take the count. Implementations that
// can be asked (OpenGL 4.2, or the internal-format query extension) list their
// counts; older ones promise every count up to GL_MAX_SAMPLES. Needs a current
// context.
#pragma once

#include <vector>

namespace kv {

// Sample counts above 1 offered for both the colour and the depth buffer, ascending.
std::vector<int> OfferedSampleCounts(bool alpha);

}  // namespace kv
