// Resampling ARGB pictures: the filters the texture loader uses to fit a picture
// to a texture size and to build each mip level from the one above it.
//
// Separable, per channel, in float. Point, linear (tent of radius 1), box (area
// average) and triangle (tent as wide as the scale step: [1 3 3 1]/8 for a halving).
// Texels beyond an edge are taken mirrored or wrapped, per axis.
#pragma once

#include <cstdint>
#include <vector>

namespace kv {

// Filter values and flags as the texture-creation calls pass them.
constexpr std::uint32_t D3DX_DEFAULT = 0xFFFFFFFFu;
constexpr std::uint32_t D3DX_FILTER_NONE = 1;
constexpr std::uint32_t D3DX_FILTER_POINT = 2;
constexpr std::uint32_t D3DX_FILTER_LINEAR = 3;
constexpr std::uint32_t D3DX_FILTER_TRIANGLE = 4;
constexpr std::uint32_t D3DX_FILTER_BOX = 5;
constexpr std::uint32_t D3DX_FILTER_MIRROR_U = 0x10000;
constexpr std::uint32_t D3DX_FILTER_MIRROR_V = 0x20000;
constexpr std::uint32_t D3DX_FILTER_MIRROR_W = 0x40000;
constexpr std::uint32_t D3DX_FILTER_MIRROR = 0x70000;
constexpr std::uint32_t D3DX_FILTER_DITHER = 0x80000;

// Resizes src (sw x sh) to dst (dw x dh) with filter (low byte: the kind; high bits:
// the mirror flags). D3DX_FILTER_NONE and equal sizes copy; NONE with a different size
// keeps the top-left corner and pads with transparent black.
void ResampleArgb(const std::uint32_t* src, std::uint32_t sw, std::uint32_t sh, std::uint32_t* dst,
                  std::uint32_t dw, std::uint32_t dh, std::uint32_t filter);

}  // namespace kv
