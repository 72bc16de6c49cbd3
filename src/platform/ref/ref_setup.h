// Clipping and triangle setup of the reference device.
//
// Takes one assembled triangle of clip-space vertices, clips it against the
// near and far planes (transformed vertices) and a guard band around the
// render target, projects it to pixels, culls it by its winding on screen and
// turns each remaining piece into a RasterTriangle: fixed-point edge functions
// with the top-left fill rule and attribute planes for the pixel stage.
// Binning and pixel work are left to ref_raster.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ref/ref_vertex.h"

namespace kv {
namespace ref {

// value(px, py) = rowBase(py) + dx * px, with px, py integer pixel indices (see RowBase).
struct Plane {
  float base = 0, dx = 0, dy = 0;  // base at the pixel centre (0.5, 0.5) of pixel (0, 0)
  float RowBase(int py) const { return base + dy * static_cast<float>(py); }
};

struct RasterTriangle {
  // Edge k is inside where A[k] * px + B[k] * py + C[k] >= 0 (pixel indices; fill rule folded in).
  std::int64_t A[3], B[3], C[3];
  int minX, minY, maxX, maxY;  // covered pixel box, inclusive, already scissored
  Plane z;                     // depth, affine in screen space
  Plane q;                     // 1/w (perspective only)
  Plane attr[kAttrCount];      // attr * q when perspective, attr otherwise
  bool perspective;
  bool flat;            // colours are constant: see flatColour
  float flatColour[7];  // diffuse rgba and specular rgb of the provoking vertex
  std::uint32_t state;  // index of the draw's pixel state
};

struct Scissor {
  int x0, y0, x1, y1;  // pixel rectangle, exclusive end
};

enum class CullMode { kNone, kClockwise, kCounterClockwise };

// A clip plane: inside where a x + b y + c z + d w + e >= 0.
struct ClipPlane {
  float a, b, c, d, e;
  float Distance(const float* p) const { return a * p[0] + b * p[1] + c * p[2] + d * p[3] + e; }
};

struct SetupContext {
  ScreenMapping mapping;
  Scissor scissor;
  int targetWidth, targetHeight;
  CullMode cull;
  bool flat;
  std::uint32_t state;
  ClipPlane planes[7];  // filled by PreparePlanes
  int planeCount = 0;
};

// Fills ctx->planes from the mapping and the target size (once per draw).
void PreparePlanes(SetupContext* ctx);

// Clips, culls and sets up one triangle; appends 0 or more pieces to `out`.
void SetupTriangle(const SetupContext& ctx, const ClipVertex& v0, const ClipVertex& v1,
                   const ClipVertex& v2, std::vector<RasterTriangle>* out);

}  // namespace ref
}  // namespace kv
