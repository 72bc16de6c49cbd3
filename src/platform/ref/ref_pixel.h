// Pixel stage of the reference device: texture sampling, the stage-0 colour
// and alpha operations, specular add, alpha test, depth test and blending.
//
// A PixelState is the part of the device state that the pixels of one draw
// need, resolved once per draw (texture levels, filters, operations, tests,
// blend), together with the stage functions that do the work, picked once per
// draw from a table of specialised ones (ref_span_stages.inc). ShadeSpan runs
// one horizontal run of covered pixels of one triangle through those stages;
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
  bool fastAddress;  // the stage's address modes can be applied on vector lanes
};

// Pixel counts of a cost report (see frame_profile.h).
struct SpanCounts {
  std::uint64_t covered = 0, shaded = 0, written = 0;
};

struct SpanTarget {
  std::uint32_t* colour;            // row start of the back buffer
  float* depth;                     // row start of the depth buffer, or null
  SpanCounts* counts = nullptr;     // counted when set (a profiled frame)
  std::uint16_t* shaded = nullptr;  // row start of the shaded-per-pixel counts, with counts
};

struct PixelState;

// Pixels of a span are shaded in batches of up to kBatch.
constexpr int kBatch = 64;
struct Batch {
  int n;      // pixels in the batch
  int lanes;  // n rounded up to whole vectors; the lanes past n repeat the last pixel
  alignas(32) int px[kBatch];
  alignas(32) float z[kBatch];
  alignas(32) float fx[kBatch];  // px as floats
  alignas(32) float w[kBatch];   // 1/q, or 1 when affine
  alignas(32) std::uint32_t diffuse[kBatch], specular[kBatch], factor[kBatch];
  alignas(32) std::uint32_t tex[kBatch], out[kBatch];
};

// One batch goes through these, in order; each is chosen once per draw for what the
// draw's state needs (PickSpanStages in ref_span_stages.inc).
struct SpanStages {
  // Depth test and pixel list: fills the batch's pixels that pass; returns their count.
  int (*depth)(const RasterTriangle& t, const PixelState& s, int y, int start, int end,
               const float* depthRow, Batch* b);
  // Diffuse and specular colours of the batch's pixels.
  void (*colours)(const RasterTriangle& t, const PixelState& s, int y, Batch* b);
  // The texture's colour at the batch's pixels.
  void (*texture)(const RasterTriangle& t, const PixelState& s, int y, float constLod, Batch* b);
  // Stage-0 colour and alpha operations, then the specular add.
  void (*combine)(const PixelState& s, Batch* b);
  // The operations combine applies to n pixels of its arguments a and b.
  void (*colourOp)(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n);
  void (*alphaOp)(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t* out, int n);
  // Alpha test: keeps the pixels that pass; returns their count.
  int (*alphaTest)(const PixelState& s, Batch* b);
  // Blend with the target and write colour and depth.
  void (*write)(const PixelState& s, Batch* b, const SpanTarget& target);
};

struct PixelState {
  // Texture of stage 0 (absent: reads as opaque white).
  bool hasTexture;
  std::uint32_t alphaOr;  // 0xFF000000 for formats without alpha
  int levelCount;
  TextureLevel levels[kMaxLevels];
  std::uint32_t magFilter, minFilter, mipFilter, addressU, addressV;
  bool trilinearFast;  // linear filters and mip-mapping on levels with fast addressing
  bool needsLod;       // min and mag differ or mip-mapping is on
  // Stage 0 operations.
  std::uint32_t colourOp, colourArg1, colourArg2, alphaOp, alphaArg1, alphaArg2;
  std::uint32_t textureFactor;
  bool usesTexture;  // some argument of an enabled operation reads the texture
  bool needsSpecular;  // added after the stage or read by one of its arguments
  bool addSpecular;
  // Tests and blending.
  bool alphaTest;
  std::uint32_t alphaFunc, alphaRef;
  bool depthTest, depthWrite;
  std::uint32_t depthFunc;
  bool blend;
  std::uint32_t srcBlend, destBlend;
  bool targetHasAlpha;
  // The stage functions of this draw and the span loop that runs them.
  SpanStages stages;
  void (*shade)(const RasterTriangle& t, const PixelState& s, int y, int x0, int x1,
                const SpanTarget& target);
};

// Resolves the pixel state of a draw. depthBuffer: the device has one. wideVectors: use
// eight-lane vector code where the processor has it (the pixels are the same either way).
PixelState MakePixelState(const DeviceState& state, bool depthBuffer, bool targetHasAlpha,
                          bool wideVectors = true);

// Shades pixels x0..x1 (inclusive) of row y.
inline void ShadeSpan(const RasterTriangle& t, const PixelState& s, int y, int x0, int x1,
                      const SpanTarget& target) {
  s.shade(t, s, y, x0, x1, target);
}

// Whether this processor runs the eight-lane code (x86-64 with AVX2).
bool WideVectorsAvailable();

}  // namespace ref
}  // namespace kv
