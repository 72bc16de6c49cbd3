// Tile binning and rasterization: see ref_raster.h.
#include "platform/ref/ref_raster.h"

#include <algorithm>

#include "platform/ref/ref_thread_pool.h"

namespace kv {
namespace ref {

namespace {

// What an entry of a bin costs beyond its pixels, in pixels: its set-up and span ends.
constexpr std::uint64_t kEntryWeight = 64;

// C++ division truncates toward zero, so a negative inexact quotient is lowered by one: -7 / 2
// gives -3, corrected to -4.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {  // b > 0
  std::int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
  return -FloorDiv(-a, b);
}  // b > 0

// Largest value of edge k over the pixel rectangle (its corners).
std::int64_t EdgeMax(const RasterTriangle& t, int k, int x0, int y0, int x1, int y1) {
  // An edge function is linear, so its extreme lies at a corner picked by the signs of A and B. A
  // negative maximum means no pixel of the rectangle is inside edge k.
  return t.A[k] * (t.A[k] > 0 ? x1 : x0) + t.B[k] * (t.B[k] > 0 ? y1 : y0) + t.C[k];
}

std::int64_t EdgeMin(const RasterTriangle& t, int k, int x0, int y0, int x1, int y1) {
  return t.A[k] * (t.A[k] > 0 ? x0 : x1) + t.B[k] * (t.B[k] > 0 ? y0 : y1) + t.C[k];
}

// Bounds are inclusive. Each row's span is solved from the three edges instead of testing pixel by
// pixel.
void RasterizeInRect(const RasterTriangle& t, const PixelState& s, int x0, int y0, int x1, int y1,
                     const FrameWork& work, SpanCounts* counts) {
  bool inside = true;
  // If even the minimum of every edge is non-negative, the whole rectangle is covered and each row
  // is shaded at full width.
  for (int k = 0; k < 3 && inside; ++k) inside = EdgeMin(t, k, x0, y0, x1, y1) >= 0;
  for (int y = y0; y <= y1; ++y) {
    SpanTarget target{work.colour + std::size_t(y) * work.width,
                      work.depth ? work.depth + std::size_t(y) * work.width : nullptr, counts,
                      counts ? work.shaded + std::size_t(y) * work.width : nullptr};
    if (inside) {
      ShadeSpan(t, s, y, x0, x1, target);
      continue;
    }
    std::int64_t lo = x0, hi = x1;
    for (int k = 0; k < 3; ++k) {
      const std::int64_t e = t.B[k] * y + t.C[k];  // edge value at x = 0
      if (t.A[k] > 0) {
        // Solves A * x + e >= 0 for the first pixel: A = 3, e = -7 gives CeilDiv(7, 3) = 3.
        lo = std::max(lo, CeilDiv(-e, t.A[k]));
      } else if (t.A[k] < 0) {
        // With a negative A the edge bounds the right end: A = -3, e = 7 gives FloorDiv(7, 3) = 2.
        hi = std::min(hi, FloorDiv(e, -t.A[k]));
      } else if (e < 0) {
        // A horizontal edge excludes the whole row. Later edges only raise lo or lower hi, so the
        // span stays empty.
        hi = lo - 1;
      }
    }
    // A non-empty span lies within x0..x1, so the casts to int lose nothing.
    if (lo <= hi) ShadeSpan(t, s, y, static_cast<int>(lo), static_cast<int>(hi), target);
  }
}

void ClearRect(const ClearCommand& c, int x0, int y0, int x1, int y1, const FrameWork& work) {
  for (int y = y0; y <= y1; ++y) {
    const std::size_t row = std::size_t(y) * work.width;
    if (c.flags & D3DCLEAR_TARGET)
      std::fill(work.colour + row + x0, work.colour + row + x1 + 1, c.colour);
    if ((c.flags & D3DCLEAR_ZBUFFER) && work.depth)
      std::fill(work.depth + row + x0, work.depth + row + x1 + 1, c.z);
  }
}

}  // namespace

void TileBins::Resize(int width, int height) {
  width_ = width;
  height_ = height;
  // Rounds up so a partial tile at the border counts: a height of 1080 gives 1143 >> 6 = 17 rows,
  // the last 56 pixels high.
  tilesX_ = (width + kTileSize - 1) >> kTileShift;
  tilesY_ = (height + kTileSize - 1) >> kTileShift;
  bins_.assign(std::size_t(tilesX_) * tilesY_, {});
  weights_.assign(bins_.size(), 0);
  empty_ = true;
}

void TileBins::Reset() {
  // Clearing each bin keeps its capacity, so later frames can refill it without reallocating.
  for (auto& b : bins_) b.clear();
  std::fill(weights_.begin(), weights_.end(), 0);
  empty_ = true;
}

Scissor TileBins::TileRect(int tile) const {
  const int left = (tile % tilesX_) << kTileShift, top = (tile / tilesX_) << kTileShift;
  return Scissor{left, top, std::min(width_, left + kTileSize), std::min(height_, top + kTileSize)};
}

const std::vector<int>& TileBins::CostliestFirst() {
  order_.resize(bins_.size());
  for (std::size_t i = 0; i < order_.size(); ++i) order_[i] = static_cast<int>(i);
  // Stable, so tiles of equal weight stay in index order.
  std::stable_sort(order_.begin(), order_.end(),
                   [&](int a, int b) { return weights_[a] > weights_[b]; });
  return order_;
}

// The triangle's box must already lie within the target, since bins are indexed unchecked. The
// index must leave kClearBit free.
void TileBins::AddTriangle(const RasterTriangle& t, std::uint32_t index) {
  const int tx0 = t.minX >> kTileShift, tx1 = t.maxX >> kTileShift;
  const int ty0 = t.minY >> kTileShift, ty1 = t.maxY >> kTileShift;
  const bool single = tx0 == tx1 && ty0 == ty1;
  for (int ty = ty0; ty <= ty1; ++ty) {
    for (int tx = tx0; tx <= tx1; ++tx) {
      const int x0 = std::max(t.minX, tx << kTileShift),
                x1 = std::min(t.maxX, ((tx + 1) << kTileShift) - 1);
      const int y0 = std::max(t.minY, ty << kTileShift),
                y1 = std::min(t.maxY, ((ty + 1) << kTileShift) - 1);
      if (!single) {
        bool touches = true;
        // Drops tiles inside the box that lie wholly beyond one edge. The test is conservative: a
        // tile that passes may still yield no spans.
        for (int k = 0; k < 3 && touches; ++k) touches = EdgeMax(t, k, x0, y0, x1, y1) >= 0;
        if (!touches) continue;
      }
      const std::size_t bin = std::size_t(ty) * tilesX_ + tx;
      bins_[bin].push_back(index);
      // A 10 x 5 box adds 50 + 64 = 114.
      weights_[bin] += std::uint64_t(x1 - x0 + 1) * (y1 - y0 + 1) + kEntryWeight;
      empty_ = false;
    }
  }
}

void TileBins::AddClear(const Scissor& rect, std::uint32_t index) {
  if (rect.x0 >= rect.x1 || rect.y0 >= rect.y1) return;
  // The end is exclusive, hence the - 1: x1 = 64 stops at tile column 0.
  const int tx0 = rect.x0 >> kTileShift, tx1 = (rect.x1 - 1) >> kTileShift;
  const int ty0 = rect.y0 >> kTileShift, ty1 = (rect.y1 - 1) >> kTileShift;
  for (int ty = ty0; ty <= ty1; ++ty)
    for (int tx = tx0; tx <= tx1; ++tx) {
      const std::size_t bin = std::size_t(ty) * tilesX_ + tx;
      bins_[bin].push_back(index | kClearBit);
      weights_[bin] += kEntryWeight;  // a clear costs about as much as a small triangle
    }
  empty_ = false;
}

// Each entry is cut to the tile's rectangle before drawing, so different tiles write separate
// pixels and their own cost rows.
void TileBins::RenderTile(int tile, const FrameWork& work) const {
  const int tx = tile % tilesX_, ty = tile / tilesX_;
  const int left = tx << kTileShift, top = ty << kTileShift;
  const int right = std::min(width_, left + kTileSize) - 1,
            bottom = std::min(height_, top + kTileSize) - 1;
  TileCost* costs = work.tileCosts ? work.tileCosts + std::size_t(tile) * work.kindCount : nullptr;
  for (const std::uint32_t entry : bins_[tile]) {
    const double begin = costs ? ThreadCpuMs() : 0.0;
    TileCost* cost = nullptr;
    if (entry & kClearBit) {
      const ClearCommand& c = (*work.clears)[entry & ~kClearBit];
      // Converts the exclusive clear rectangle to the inclusive bounds ClearRect takes.
      const int x0 = std::max(left, c.rect.x0), x1 = std::min(right, c.rect.x1 - 1);
      const int y0 = std::max(top, c.rect.y0), y1 = std::min(bottom, c.rect.y1 - 1);
      if (x0 <= x1 && y0 <= y1) ClearRect(c, x0, y0, x1, y1, work);
      if (costs) cost = &costs[kClearKind];
    } else {
      const RasterTriangle& t = *(*work.triangles)[entry];
      const int x0 = std::max(left, t.minX), x1 = std::min(right, t.maxX);
      const int y0 = std::max(top, t.minY), y1 = std::min(bottom, t.maxY);
      if (x0 > x1 || y0 > y1) continue;
      if (costs) cost = &costs[work.triangleKinds[entry]];
      RasterizeInRect(t, (*work.states)[t.state], x0, y0, x1, y1, work,
                      cost ? &cost->counts : nullptr);
    }
    // cost is null in an unprofiled frame, which therefore never reads the thread clock.
    if (cost) cost->ms += ThreadCpuMs() - begin;
  }
}

}  // namespace ref
}  // namespace kv
