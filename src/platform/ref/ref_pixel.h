// Pixel stage of the reference device: texture sampling, the stage-0 colour
// and alpha operations, specular add, alpha test, depth test and blending.
//
// A PixelState is the part of the device state that the pixels of one draw
// need, resolved once per draw (texture levels, filters, operations, tests,
// blend). ShadeSpan runs one horizontal run of covered pixels of one triangle;
// coverage and binning are left to ref_raster. All colour arithmetic is 8-bit
// integer with rounding, so results are exact and the same on every machine.
#pragma once

#include <cstdint>

#include "platform/device.h"
#include "platform/ref/ref_setup.h"

namespace kv {
namespace ref {

constexpr int kMaxLevels = 16;

struct TextureLevel {
  const std::uint32_t* texels;
  int width, height;
  int widthMask, heightMask;  // size - 1 when a power of two, else -1
  float widthF, heightF;
  bool fastAddress;  // the stage's address modes can be applied four lanes at a time
};

struct PixelState {
  // Texture of stage 0 (absent: reads as opaque white).
  bool hasTexture;
  std::uint32_t alphaOr;  // 0xFF000000 for formats without alpha
  int levelCount;
  TextureLevel levels[kMaxLevels];
  std::uint32_t magFilter, minFilter, mipFilter, addressU, addressV;
  bool wrapBoth;       // wrap addressing on both axes (the fast sampling path)
  bool trilinearFast;  // linear filters and mip-mapping on levels with fast addressing
  bool needsLod;       // min and mag differ or mip-mapping is on
  // Stage 0 operations.
  std::uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
  std::uint32_t textureFactor;
  bool usesTexture;  // some argument of an enabled operation reads the texture
  bool addSpecular;
  // Tests and blending.
  bool alphaTest;
  std::uint32_t alphaFunc, alphaRef;
  bool depthTest, depthWrite;
  std::uint32_t depthFunc;
  bool blend;
  std::uint32_t srcBlend, destBlend;
  bool targetHasAlpha;
};

// Resolves the pixel state of a draw. depthBuffer: the device has one.
PixelState MakePixelState(const DeviceState& state, bool depthBuffer, bool targetHasAlpha);

// Pixel counts of a cost report (see frame_profile.h).
struct SpanCounts {
  std::uint64_t covered = 0, shaded = 0, written = 0;
};

struct SpanTarget {
  std::uint32_t* colour;           // row start of the back buffer
  float* depth;                    // row start of the depth buffer, or null
  SpanCounts* counts = nullptr;    // counted when set (a profiled frame)
  std::uint16_t* shaded = nullptr;  // row start of the shaded-per-pixel counts, with counts
};

// Shades pixels x0..x1 (inclusive) of row y.
void ShadeSpan(const RasterTriangle& t, const PixelState& s, int y, int x0, int x1,
               const SpanTarget& target);

}  // namespace ref
}  // namespace kv
