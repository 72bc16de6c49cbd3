// The sky dome "skybox3.x" with its picture, and the sky's colour by direction, which
// the water frames also reflect.
#pragma once

#include <vector>

#include "gen_math.h"
#include "pack_writer.h"
#include "props.h"

namespace kv::assetgen {

// Azimuth 0 is the camera's view direction +Z, positive toward +X (the low sun's side);
// elevation in radians above the horizon.
V3 SkyColour(float az, float el);

// The same without the aurora: the gradient, the sun's glow and the haze, which the water
// reflects.
V3 SkyGradient(float az, float el);

void BuildSky(PackWriter* out, std::vector<BuiltMesh>* built);

}  // namespace kv::assetgen
