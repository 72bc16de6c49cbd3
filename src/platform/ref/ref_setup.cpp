// Clipping and triangle setup: see ref_setup.h.
#include "platform/ref/ref_setup.h"

#include <algorithm>
#include <cmath>

namespace kv {
namespace ref {

namespace {

constexpr int kSubpixelBits = 8;
constexpr double kSubpixel = 1 << kSubpixelBits;
constexpr float kGuardBand = 4096.0f;  // pixels beyond the render target
constexpr int kMaxClipVertices = 3 + 8;

// The point where the edge from `in` (inside) to `out` crosses the plane. Always
// computed from the inside vertex, so an edge shared by two triangles is cut at
// the same point in both.
ClipVertex Intersect(const ClipVertex& in, float dIn, const ClipVertex& out, float dOut) {
  const float t = dIn / (dIn - dOut);
  ClipVertex r;
  for (int i = 0; i < 4; ++i) r.pos[i] = in.pos[i] + t * (out.pos[i] - in.pos[i]);
  for (int i = 0; i < kAttrCount; ++i) r.attr[i] = in.attr[i] + t * (out.attr[i] - in.attr[i]);
  return r;
}

int ClipPolygon(const ClipPlane& plane, const ClipVertex* in, int n, ClipVertex* out) {
  int m = 0;
  for (int i = 0; i < n; ++i) {
    const ClipVertex& a = in[i];
    const ClipVertex& b = in[(i + 1) % n];
    const float da = plane.Distance(a.pos), db = plane.Distance(b.pos);
    if (da >= 0) out[m++] = a;
    if ((da >= 0) != (db >= 0))
      out[m++] = da >= 0 ? Intersect(a, da, b, db) : Intersect(b, db, a, da);
  }
  return m;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

struct ScreenVertex {
  std::int64_t x, y;  // subpixel fixed point
  float z, q;
  const float* attr;
};

// floor() for values well inside the int64 range (the guard band keeps them so).
inline std::int64_t FloorToInt64(double v) {
  const std::int64_t t = static_cast<std::int64_t>(v);
  return t - (static_cast<double>(t) > v);
}

bool Finite(const float* p) {
  for (int i = 0; i < 4; ++i)
    if (!std::isfinite(p[i])) return false;
  return true;
}

void EmitTriangle(const SetupContext& ctx, const ScreenVertex* sv, bool perspective,
                  const float* flatColour, std::vector<RasterTriangle>* out) {
  const ScreenVertex &a = sv[0], &b = sv[1], &c = sv[2];
  RasterTriangle t;
  const std::int64_t xs[3] = {a.x, b.x, c.x}, ys[3] = {a.y, b.y, c.y};
  const std::int64_t half = 1 << (kSubpixelBits - 1);
  for (int k = 0; k < 3; ++k) {
    const int k1 = (k + 1) % 3;
    const std::int64_t dx = xs[k1] - xs[k], dy = ys[k1] - ys[k];
    // Clockwise on a y-down screen: top edges run left to right, left edges upward.
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    t.A[k] = -dy * (1 << kSubpixelBits);
    t.B[k] = dx * (1 << kSubpixelBits);
    t.C[k] = dx * (half - ys[k]) - dy * (half - xs[k]) - (topLeft ? 0 : 1);
  }
  const std::int64_t minXf = std::min({a.x, b.x, c.x}), maxXf = std::max({a.x, b.x, c.x});
  const std::int64_t minYf = std::min({a.y, b.y, c.y}), maxYf = std::max({a.y, b.y, c.y});
  const std::int64_t unit = 1 << kSubpixelBits;
  t.minX =
      static_cast<int>(std::max<std::int64_t>(ctx.scissor.x0, -FloorDiv(-(minXf - half), unit)));
  t.minY =
      static_cast<int>(std::max<std::int64_t>(ctx.scissor.y0, -FloorDiv(-(minYf - half), unit)));
  t.maxX =
      static_cast<int>(std::min<std::int64_t>(ctx.scissor.x1 - 1, FloorDiv(maxXf - half, unit)));
  t.maxY =
      static_cast<int>(std::min<std::int64_t>(ctx.scissor.y1 - 1, FloorDiv(maxYf - half, unit)));
  if (t.minX > t.maxX || t.minY > t.maxY) return;

  // Attribute planes from the snapped positions, so colours follow the coverage.
  const double x0 = a.x / kSubpixel, y0 = a.y / kSubpixel;
  const double x1 = b.x / kSubpixel - x0, y1 = b.y / kSubpixel - y0;
  const double x2 = c.x / kSubpixel - x0, y2 = c.y / kSubpixel - y0;
  const double inverseArea = 1.0 / (x1 * y2 - x2 * y1);
  auto plane = [&](double v0, double v1, double v2) {
    const double d1 = v1 - v0, d2 = v2 - v0;
    const double gx = (d1 * y2 - d2 * y1) * inverseArea;
    const double gy = (d2 * x1 - d1 * x2) * inverseArea;
    Plane p;
    p.dx = static_cast<float>(gx);
    p.dy = static_cast<float>(gy);
    p.base = static_cast<float>(v0 + gx * (0.5 - x0) + gy * (0.5 - y0));
    return p;
  };
  t.z = plane(a.z, b.z, c.z);
  t.perspective = perspective;
  t.flat = flatColour != nullptr;
  if (perspective) {
    t.q = plane(a.q, b.q, c.q);
    for (int i = 0; i < kAttrCount; ++i)
      t.attr[i] = plane(double(a.attr[i]) * a.q, double(b.attr[i]) * b.q, double(c.attr[i]) * c.q);
  } else {
    t.q = Plane{1, 0, 0};
    for (int i = 0; i < kAttrCount; ++i) t.attr[i] = plane(a.attr[i], b.attr[i], c.attr[i]);
  }
  if (flatColour) std::copy(flatColour, flatColour + 7, t.flatColour);
  t.state = ctx.state;
  out->push_back(t);
}

}  // namespace

void PreparePlanes(SetupContext* ctx) {
  const ScreenMapping& m = ctx->mapping;
  // Planes in clip space. The guard band keeps fixed-point pixel coordinates small;
  // it lies outside the target, so cutting there changes no pixel.
  const float lo = -kGuardBand, hiX = ctx->targetWidth + kGuardBand,
              hiY = ctx->targetHeight + kGuardBand;
  ClipPlane* planes = ctx->planes;
  int n = 0;
  planes[n++] = ClipPlane{0, 0, 0, 1, -1e-6f};  // w > 0
  if (m.clipDepth) {
    planes[n++] = ClipPlane{0, 0, 1, 0, 0};   // z >= 0
    planes[n++] = ClipPlane{0, 0, -1, 1, 0};  // z <= w
  }
  // offset + scale * x / w within [lo, hi], for w > 0.
  planes[n++] = ClipPlane{m.scaleX, 0, 0, m.offsetX - lo, 0};
  planes[n++] = ClipPlane{-m.scaleX, 0, 0, hiX - m.offsetX, 0};
  planes[n++] = ClipPlane{0, m.scaleY, 0, m.offsetY - lo, 0};
  planes[n++] = ClipPlane{0, -m.scaleY, 0, hiY - m.offsetY, 0};
  ctx->planeCount = n;
}

void SetupTriangle(const SetupContext& ctx, const ClipVertex& v0, const ClipVertex& v1,
                   const ClipVertex& v2, std::vector<RasterTriangle>* out) {
  if (!Finite(v0.pos) || !Finite(v1.pos) || !Finite(v2.pos)) return;
  const ScreenMapping& m = ctx.mapping;
  const ClipPlane* planes = ctx.planes;
  const int planeCount = ctx.planeCount;

  // Most triangles lie inside every plane and skip the clipper and its copies; those
  // wholly outside one plane end here.
  int firstCut = planeCount;
  for (int p = 0; p < planeCount; ++p) {
    const int outside = (planes[p].Distance(v0.pos) < 0) + (planes[p].Distance(v1.pos) < 0) +
                        (planes[p].Distance(v2.pos) < 0);
    if (outside == 3) return;
    if (outside > 0 && firstCut == planeCount) firstCut = p;
  }
  ClipVertex bufA[kMaxClipVertices], bufB[kMaxClipVertices];
  const ClipVertex* poly = nullptr;
  int n = 3;
  ClipVertex direct[3];
  if (firstCut == planeCount) {
    direct[0] = v0;
    direct[1] = v1;
    direct[2] = v2;
    poly = direct;
  } else {
    ClipVertex* cur = bufA;
    ClipVertex* next = bufB;
    cur[0] = v0;
    cur[1] = v1;
    cur[2] = v2;
    for (int p = firstCut; p < planeCount && n >= 3; ++p) {
      bool allIn = true;
      for (int i = 0; i < n && allIn; ++i) allIn = planes[p].Distance(cur[i].pos) >= 0;
      if (allIn) continue;
      n = ClipPolygon(planes[p], cur, n, next);
      std::swap(cur, next);
    }
    if (n < 3) return;
    poly = cur;
  }

  ScreenVertex sv[kMaxClipVertices];
  bool sameW = true;
  for (int i = 0; i < n; ++i) {
    const float* p = poly[i].pos;
    const float invW = 1.0f / p[3];
    const double sx = m.offsetX + m.scaleX * (p[0] * invW);
    const double sy = m.offsetY + m.scaleY * (p[1] * invW);
    sv[i].x = FloorToInt64(sx * kSubpixel + 0.5);
    sv[i].y = FloorToInt64(sy * kSubpixel + 0.5);
    float z = m.offsetZ + m.scaleZ * (p[2] * invW);
    sv[i].z = z;
    sv[i].q = invW;
    sv[i].attr = poly[i].attr;
    if (p[3] != poly[0].pos[3]) sameW = false;
  }

  // Winding of the whole piece decides culling; clockwise on screen is positive.
  std::int64_t twiceArea = 0;
  for (int i = 0; i < n; ++i) {
    const ScreenVertex &p = sv[i], &q = sv[(i + 1) % n];
    twiceArea += p.x * q.y - q.x * p.y;
  }
  if (twiceArea == 0) return;
  const bool clockwise = twiceArea > 0;
  if (ctx.cull == CullMode::kCounterClockwise && !clockwise) return;
  if (ctx.cull == CullMode::kClockwise && clockwise) return;

  float flat[7];
  if (ctx.flat) std::copy(v0.attr, v0.attr + 7, flat);
  for (int i = 1; i + 1 < n; ++i) {
    ScreenVertex tri[3] = {sv[0], sv[i], sv[i + 1]};
    const std::int64_t area = (tri[1].x - tri[0].x) * (tri[2].y - tri[0].y) -
                              (tri[2].x - tri[0].x) * (tri[1].y - tri[0].y);
    if (area == 0 || (area > 0) != clockwise) continue;  // a sliver flipped by snapping
    if (!clockwise) std::swap(tri[1], tri[2]);
    EmitTriangle(ctx, tri, !sameW, ctx.flat ? flat : nullptr, out);
  }
}

}  // namespace ref
}  // namespace kv
