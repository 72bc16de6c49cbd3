// The 20 looping frames of the sea's texture (textures/water1_0.tga to water1_19.tga).
#pragma once

#include "canvas.h"

namespace kv::assetgen {

// Water frame i of 20: tiles seamlessly, and frame 20 would equal frame 0.
Canvas WaterFrame(int frame);

}  // namespace kv::assetgen
