// The rows under the far sea: see sea_horizon.h.
#include "environment/sea_horizon.h"

#include <cmath>

#include "platform/device.h"

namespace kv {

namespace {

constexpr std::uint32_t kMarginRows = 3;

struct SeaRays {
  Vec3 camera;
  SeaCover sea;
  float right[3], up[3], forward[3];  // world directions of view x, y and z
  float p00 = 0, p11 = 0, nearZ = 0, farZ = 0;
  float width = 0, height = 0;
};

// Whether the ray through the centre of pixel (x, y) ends on the sea square, inside the
// near and far planes (with the margins the sky box takes for its faces).
bool EndsOnSea(const SeaRays& s, float x, float y) {
  // Pixel centres sit at integer coordinates; view z = 1 along the ray's parameter.
  const float vx = (2 * x / s.width - 1) / s.p00;
  const float vy = (1 - 2 * y / s.height) / s.p11;
  const float d[3] = {vx * s.right[0] + vy * s.up[0] + s.forward[0],
                      vx * s.right[1] + vy * s.up[1] + s.forward[1],
                      vx * s.right[2] + vy * s.up[2] + s.forward[2]};
  if (d[1] >= 0) return false;
  const float t = (s.sea.level - s.camera.y) / d[1];  // also the hit's view z
  if (!(t > s.nearZ * 1.01f && t < s.farZ * 0.99f)) return false;
  const float inside = s.sea.halfSize * 0.99f;
  return std::fabs(d[0] * t) <= inside && std::fabs(d[2] * t) <= inside;
}

}  // namespace

std::uint32_t FirstRowUnderSea(const Device& device, const Vec3& camera, const SeaCover& sea) {
  const std::uint32_t none = Device::kNoRowsCovered;
  if (sea.halfSize <= 0 || camera.y <= sea.level + 1) return none;
  const D3DSURFACE_DESC target = device.BackBufferDesc();
  const D3DVIEWPORT8& vp = device.State().viewport;
  if (vp.x != 0 || vp.y != 0 || vp.width != target.width || vp.height != target.height ||
      vp.width == 0 || vp.height <= kMarginRows)
    return none;
  Matrix view, projection;
  if (device.GetTransform(D3DTS_VIEW, &view) < 0 ||
      device.GetTransform(D3DTS_PROJECTION, &projection) < 0)
    return none;
  // A plain perspective projection (w = view z, no skew or offset) and a view of
  // orthonormal axes, so that a ray is read back without inverting matrices.
  const float(&p)[4][4] = projection.m;
  if (p[2][3] != 1 || p[3][3] != 0 || p[2][2] <= 1 || p[0][0] <= 0 || p[1][1] <= 0 ||
      p[0][1] != 0 || p[0][2] != 0 || p[1][0] != 0 || p[1][2] != 0 || p[2][0] != 0 ||
      p[2][1] != 0 || p[3][0] != 0 || p[3][1] != 0)
    return none;
  SeaRays s;
  s.camera = camera;
  s.sea = sea;
  s.p00 = p[0][0];
  s.p11 = p[1][1];
  s.nearZ = -p[3][2] / p[2][2];
  s.farZ = p[3][2] / (1 - p[2][2]);
  s.width = static_cast<float>(vp.width);
  s.height = static_cast<float>(vp.height);
  // Row-vector view: world v maps to v R + T, so view axis k is column k of R in world.
  const float(&v)[4][4] = view.m;
  for (int i = 0; i < 3; ++i) {
    s.right[i] = v[i][0];
    s.up[i] = v[i][1];
    s.forward[i] = v[i][2];
    const float lengths[3] = {v[0][i] * v[0][i] + v[1][i] * v[1][i] + v[2][i] * v[2][i],
                              v[i][0] * v[i][0] + v[i][1] * v[i][1] + v[i][2] * v[i][2], 1};
    if (std::fabs(lengths[0] - 1) > 1e-3f || std::fabs(lengths[1] - 1) > 1e-3f) return none;
  }
  // The sea on screen is convex (a square cut by the space between two planes), so when
  // both ends of a row and both bottom corners end on it, so does every pixel between.
  const float left = 0, right = s.width - 1, bottom = s.height - 1;
  if (!EndsOnSea(s, left, bottom) || !EndsOnSea(s, right, bottom)) return none;
  std::uint32_t top = vp.height - 1;
  while (top > 0 && EndsOnSea(s, left, float(top - 1)) && EndsOnSea(s, right, float(top - 1)))
    --top;
  if (top + kMarginRows >= vp.height) return none;
  return top + kMarginRows;
}

}  // namespace kv
