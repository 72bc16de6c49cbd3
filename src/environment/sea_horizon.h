// How much of the screen the far sea covers, for the draws that come before it.
//
// The far sea is opaque and drawn without depth right after the sky and the clouds, so
// whatever they draw where it lies on screen is drawn over. Depends on the device's view
// and projection (read back from it) and the context's camera and sea.
#pragma once

#include <cstdint>

#include "actors/scene_context.h"

namespace kv {

class Device;

// The first back-buffer row from which every row down to the bottom is covered by the far
// sea (with a margin of a few rows for rounding), or Device::kNoRowsCovered when that
// cannot be told: no sea, a camera at or under it, a viewport that is not the whole back
// buffer, or a projection that is not a plain perspective one.
std::uint32_t FirstRowUnderSea(const Device& device, const Vec3& camera, const SeaCover& sea);

}  // namespace kv
