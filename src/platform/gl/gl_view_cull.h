// Draws wholly outside the view.
//
// A triangle whose three corners lie beyond the same plane of the clip volume has no
// point inside it, so a draw all of whose vertices lie beyond one plane makes no pixel.
// The device skips such draws before lighting their vertices or handing them to GL (a
// software rasterizer pays for every vertex of a flock far behind the camera). The test
// runs on the vertices' positions through the same matrices the draw would load, with a
// margin for rounding: a vertex near a plane counts as inside. No GL here.
#pragma once

#include <cstdint>

#include "platform/device.h"

namespace kv {

// Clip-space matrix (row vectors, GL's clip volume -w..w on all three axes) of a draw
// of untransformed vertices under `state`, as the device loads it: world x view x
// projection, then the platform's depth, row-order and half-pixel corrections.
void ClipMatrix(const DeviceState& state, float out[16]);

// Whether every one of `count` positions (three floats at the start of each vertex,
// `stride` bytes apart) lies beyond one and the same plane of the clip volume.
bool AllBeyondOnePlane(const float clip[16], const std::uint8_t* vertices, std::uint32_t stride,
                       std::uint32_t count);

}  // namespace kv
