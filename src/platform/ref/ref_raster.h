// Tiles of the reference device: binning and per-tile rasterization.
//
// The frame is cut into fixed 64 x 64 pixel tiles. Each set-up triangle and
// each clear is appended, in submission order, to the bins of the tiles it
// touches; a tile is later rendered start to finish by one thread, which walks
// its bin in order. So the order of operations at every pixel is the order of
// submission, whatever the number of threads. Thread scheduling is left to the
// device (ref_thread_pool); shading of the pixels to ref_pixel.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ref/ref_pixel.h"
#include "platform/ref/ref_setup.h"

namespace kv {
namespace ref {

constexpr int kTileShift = 6;
constexpr int kTileSize = 1 << kTileShift;

struct ClearCommand {
  std::uint32_t flags;
  std::uint32_t colour;
  float z;
  Scissor rect;
};

// What a tile's work of one kind of draw cost, in a profiled frame.
struct TileCost {
  SpanCounts counts;
  double ms = 0;
};

// Kind 0 of a profiled frame: clears.
constexpr std::uint8_t kClearKind = 0;

// Everything a tile needs, borrowed for the duration of the render.
struct FrameWork {
  std::uint32_t* colour;  // width * height words
  float* depth;           // width * height floats, or null
  int width, height;
  const std::vector<const RasterTriangle*>* triangles;  // the set-up output, not copied
  const std::vector<PixelState>* states;
  const std::vector<ClearCommand>* clears;
  // A profiled frame (else null): the kind of every triangle, one TileCost per tile and
  // kind (tile * kindCount + kind), and the shaded-per-pixel counts (width * height).
  const std::uint8_t* triangleKinds = nullptr;
  TileCost* tileCosts = nullptr;
  int kindCount = 0;
  std::uint16_t* shaded = nullptr;
};

class TileBins {
 public:
  void Resize(int width, int height);
  int TileCount() const { return tilesX_ * tilesY_; }
  bool Empty() const { return empty_; }
  void AddTriangle(const RasterTriangle& t, std::uint32_t index);
  void AddClear(const Scissor& rect, std::uint32_t index);
  void Reset();

  // The pixels of tile `tile`, end exclusive.
  Scissor TileRect(int tile) const;

  // Renders tile `tile` of the frame by replaying its bin.
  void RenderTile(int tile, const FrameWork& work) const;

  // The tiles, the likely costliest first (by the pixels their bins cover): handed out in
  // this order, a long tile never starts last while the other threads wait for it.
  const std::vector<int>& CostliestFirst();

 private:
  static constexpr std::uint32_t kClearBit = 0x80000000u;
  int width_ = 0, height_ = 0, tilesX_ = 0, tilesY_ = 0;
  std::vector<std::vector<std::uint32_t>> bins_;
  std::vector<std::uint64_t> weights_;  // per tile: pixels of its entries' boxes, and a fixed
                                        // amount per entry
  std::vector<int> order_;
  bool empty_ = true;
};

}  // namespace ref
}  // namespace kv
