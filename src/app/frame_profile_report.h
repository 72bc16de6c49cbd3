// The --profile-frame report: a frame's cost by kind of draw as a text table,
// and its overdraw (pixels shaded per screen pixel) as a heat-map picture.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/frame_profile.h"

namespace kv {

// One line per kind of draw and a total, e.g.
//   kind          draws  tris  covered   shaded  written  shaded/px  geom ms  pixel ms
std::string FormatFrameProfile(const FrameProfile& profile);

// The shaded-per-pixel counts as ARGB: black for none, then blue, cyan, green, yellow,
// red and white from 1 to kHeatMapTop and more.
constexpr int kHeatMapTop = 8;
std::vector<std::uint32_t> HeatMap(const FrameProfile& profile);

}  // namespace kv
