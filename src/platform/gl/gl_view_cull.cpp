// Draws wholly outside the view: see gl_view_cull.h.
#include "platform/gl/gl_view_cull.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gl/row_matrix.h"

namespace kv {

namespace {

// Beyond `limit` (w or -w) by more than rounding could account for.
bool Beyond(float v, float limit, float sign) {
  const float margin = 1e-4f * (std::fabs(v) + std::fabs(limit)) + 1e-6f;
  return sign * (v - limit) > margin;
}

}  // namespace

void ClipMatrix(const DeviceState& s, float out[16]) {
  const float vw = static_cast<float>(s.viewport.width ? s.viewport.width : 1);
  const float vh = static_cast<float>(s.viewport.height ? s.viewport.height : 1);
  // The same corrections as the device's projection (gl_draw.cpp).
  // clang-format off
  const float fix[16] = {1,      0,      0,  0,
                         0,      -1,     0,  0,
                         0,      0,      2,  0,
                         1 / vw, 1 / vh, -1, 1};
  // clang-format on
  float worldView[16], projection[16];
  MultiplyRowMatrices(&s.world.m[0][0], &s.view.m[0][0], worldView);
  MultiplyRowMatrices(&s.projection.m[0][0], fix, projection);
  MultiplyRowMatrices(worldView, projection, out);
}

namespace {

// The planes a clip-space point lies beyond (bits 2k and 2k + 1: below -w, above w on axis
// k); none when the point is not finite, which then keeps the draw.
unsigned PlanesBeyond(const float m[16], const float p[3]) {
  float c[4];
  for (int k = 0; k < 4; ++k) c[k] = p[0] * m[k] + p[1] * m[4 + k] + p[2] * m[8 + k] + m[12 + k];
  if (!std::isfinite(c[0]) || !std::isfinite(c[1]) || !std::isfinite(c[2]) || !std::isfinite(c[3]))
    return 0;
  unsigned code = 0;
  for (int axis = 0; axis < 3; ++axis) {
    if (Beyond(c[axis], -c[3], -1)) code |= 1u << (2 * axis);
    if (Beyond(c[axis], c[3], 1)) code |= 2u << (2 * axis);
  }
  return code;
}

}  // namespace

bool AllBeyondOnePlane(const float m[16], const std::uint8_t* vertices, std::uint32_t stride,
                       std::uint32_t count) {
  if (count == 0) return false;
  // A draw in view usually shows it within its first few vertices.
  constexpr std::uint32_t kFirst = 16;
  unsigned common = 0x3F;  // planes every vertex so far lies beyond
  float p[3];
  for (std::uint32_t i = 0; i < count && i < kFirst; ++i) {
    std::memcpy(p, vertices + std::size_t(i) * stride, sizeof p);
    common &= PlanesBeyond(m, p);
    if (!common) return false;
  }
  if (count <= kFirst) return true;
  // The rest by their bounding box: the clip coordinates are affine in the position, so
  // when the box's eight corners lie beyond a plane, every point inside it does.
  float lo[3], hi[3];
  std::memcpy(lo, vertices + std::size_t(kFirst) * stride, sizeof lo);
  std::memcpy(hi, lo, sizeof hi);
  float sum = 0;  // not a number (or infinite) if any coordinate is
  for (std::uint32_t i = kFirst; i < count; ++i) {
    std::memcpy(p, vertices + std::size_t(i) * stride, sizeof p);
    sum += (p[0] + p[1]) + p[2];
    lo[0] = std::min(lo[0], p[0]);
    lo[1] = std::min(lo[1], p[1]);
    lo[2] = std::min(lo[2], p[2]);
    hi[0] = std::max(hi[0], p[0]);
    hi[1] = std::max(hi[1], p[1]);
    hi[2] = std::max(hi[2], p[2]);
  }
  if (!std::isfinite(sum)) return false;
  for (int corner = 0; corner < 8 && common; ++corner) {
    const float c[3] = {corner & 1 ? hi[0] : lo[0], corner & 2 ? hi[1] : lo[1],
                        corner & 4 ? hi[2] : lo[2]};
    common &= PlanesBeyond(m, c);
  }
  return common != 0;
}

}  // namespace kv
