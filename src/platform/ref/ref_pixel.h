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
#include <vector>

#include "platform/device.h"
#include "platform/ref/ref_setup.h"

namespace kv {
namespace ref {

constexpr int kMaxLevels = 16;

// Blocks of kClearBlockSide x kClearBlockSide texels, for ClearBlockMaps.
constexpr int kClearBlockShift = 2;
constexpr int kClearBlockSide = 1 << kClearBlockShift;

struct TextureLevel {
  const std::uint32_t* texels;
  int width, height;
  int widthMask, heightMask;  // size - 1 when a power of two, else -1
  float widthF, heightF;
  bool fastAddress;  // the stage's address modes can be applied on vector lanes
  // A bit per block, row after row of clearRow blocks, from the low bit of each byte: 1
  // where the block is clear (see ClearBlockMaps). Null when no map is attached or no block
  // of the level is clear.
  const std::uint8_t* clear;
  int clearRow;
};

// For every level of a texture, its clear blocks: those where the block and a one-texel
// border round it (wrapped at the level's sides) have alpha 0 only. A bilinear footprint
// whose first texel lies in a clear block reads alpha 0 under every address mode, so a
// draw whose alpha is then 0 and that blends by source alpha leaves the target as it is
// there, and the sampler need not read the texels.
class ClearBlockMaps {
 public:
  // Brings the maps up to the texture's texels when they changed since the last call;
  // the storage stays where it is for a texture of the same sizes.
  void Refresh(const Texture& texture);
  int LevelCount() const { return static_cast<int>(levels_.size()); }
  // Null for a level without a clear block.
  const std::uint8_t* Level(int i) const;
  int BlocksPerRow(int i) const { return levels_[i].row; }

 private:
  struct Map {
    int row = 0;
    bool any = false;
    std::vector<std::uint8_t> bits;  // with room for a four-byte read at the last
  };
  std::uint64_t revision_ = 0;
  const Texture* texture_ = nullptr;
  std::vector<Map> levels_;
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
  // True when every pixel of the batch reads clear texels (see skipsClear).
  bool (*texture)(const RasterTriangle& t, const PixelState& s, int y, float constLod, Batch* b);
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
  bool nearestLevelFast;  // the same with point mip-mapping
  bool needsLod;       // min and mag differ or mip-mapping is on
  // Texture alpha 0 leaves the target as it is (see ClearBlockMaps); the clear blocks of
  // the levels are attached. A lane group on clear blocks only skips the sampler (its
  // texels read as 0), a batch all on them, without depth writes or alpha test, the rest.
  bool skipsClear;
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

// Whether texture alpha 0 leaves the target of a draw of this state as it is, whatever the
// texture's colour: blending by source alpha, linear filters, and an alpha that is 0 where
// the texture's is.
bool ClearTexelsLeaveTarget(const PixelState& s);
// Attaches the clear blocks of the state's texture and sets skipsClear where some level has
// any (a state for which ClearTexelsLeaveTarget holds).
void AttachClearBlocks(PixelState* s, const ClearBlockMaps& maps);

// Shades pixels x0..x1 (inclusive) of row y.
inline void ShadeSpan(const RasterTriangle& t, const PixelState& s, int y, int x0, int x1,
                      const SpanTarget& target) {
  s.shade(t, s, y, x0, x1, target);
}

// Whether this processor runs the eight-lane code (x86-64 with AVX2).
bool WideVectorsAvailable();

}  // namespace ref
}  // namespace kv
