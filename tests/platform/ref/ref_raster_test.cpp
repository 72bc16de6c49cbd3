// Coverage of the reference device: pixel centres, the fill rule, culling,
// primitive assembly, indexed draws, the viewport and flat shading.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ref/support/ref_scene.h"

namespace kv {
namespace {

using namespace reftest;

// Checks which pixels a primitive covers by drawing white or flat-coloured shapes and reading the
// frame back; black counts as not covered. This helper lists the covered columns of one row, left
// to right, so a whole span can be compared at once. The other tests count covered pixels, compare
// complete frames, or probe points that lie well inside one triangle. Additive blending is used
// where a pixel drawn twice has to be told from one drawn once.
std::vector<int> CoveredColumns(const std::vector<std::uint32_t>& px, int w, int row) {
  std::vector<int> cols;
  for (int x = 0; x < w; ++x)
    if (Rgb(px[row * w + x]) != 0) cols.push_back(x);
  return cols;
}

TEST(RefRaster, PreTransformedPixelCentresAreAtIntegers) {
  auto d = MakeDevice();
  Quad(*d, 2, 2, 6, 6, 0xFFFFFFFFu);  // centres 2..5 are inside, 6 is on the right edge
  Quad(*d, 8.5f, 2.5f, 12.5f, 6.5f, 0xFFFFFFFFu);  // centres 9..12
  const auto px = Frame(*d);
  EXPECT_EQ(CoveredColumns(px, 16, 3), (std::vector<int>{2, 3, 4, 5, 9, 10, 11, 12}));
  // The top edge is inclusive and the bottom edge exclusive: the first quad covers rows 2 to 5.
  // The second, from 2.5 to 6.5, covers rows 3 to 6, so row 6 is lit at column 10 but not at
  // column 3.
  EXPECT_EQ(Rgb(px[1 * 16 + 3]), 0u);
  EXPECT_NE(Rgb(px[2 * 16 + 3]), 0u);
  EXPECT_EQ(Rgb(px[6 * 16 + 3]), 0u);
  EXPECT_NE(Rgb(px[6 * 16 + 10]), 0u);
}

TEST(RefRaster, SharedEdgesAreDrawnExactlyOnce) {
  auto d = MakeDevice(32, 32);
  // With both factors ONE the colours add up, so a gap on a shared edge reads 0 and a pixel drawn
  // by two triangles reads 0x808080. Only exact single coverage gives 0x404040.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // A fan of 12 thin triangles about an off-grid centre, plus a quad split along a diagonal.
  V144 fan[14];
  fan[0] = V144{15.3f, 14.7f, 0.5f, 1, 0xFF404040u, 0, 0};
  // Twelve triangles need the centre and 13 rim vertices; the last one, at a full turn, falls on
  // the first and closes the fan.
  for (int i = 1; i < 14; ++i) {
    const float a = (i - 1) * 6.2831853f / 12;
    fan[i] =
        V144{15.3f + 13.1f * std::cos(a), 14.7f + 12.3f * std::sin(a), 0.5f, 1, 0xFF404040u, 0, 0};
  }
  d->SetVertexShader(kFvf144);
  d->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 12, fan, sizeof(V144));
  const auto px = Frame(*d);
  int inside = 0;
  for (std::uint32_t p : px) {
    ASSERT_TRUE(Rgb(p) == 0 || Rgb(p) == 0x404040u) << std::hex << p;
    inside += Rgb(p) != 0;
  }
  // The twelve-sided shape has an area of about 3 * 13.1 * 12.3 = 483 pixels, so 400 leaves room
  // for the rim while still catching a missing part.
  EXPECT_GT(inside, 400);
  // The centre (no gap where 12 triangles meet).
  EXPECT_EQ(Rgb(px[15 * 32 + 15]), 0x404040u);

  auto q = MakeDevice(16, 16);
  q->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  q->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  q->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  // The corners lie outside the pixel centres 0 to 15 on every side, so the whole target must be
  // covered. The two triangles repeat the same two diagonal vertices, and each pixel along that
  // diagonal must belong to just one of them.
  const V144 tris[6] = {
      {-0.3f, -0.7f, 0.5f, 1, 0xFF404040u, 0, 0}, {16.6f, -0.2f, 0.5f, 1, 0xFF404040u, 0, 0},
      {-0.1f, 16.9f, 0.5f, 1, 0xFF404040u, 0, 0}, {16.6f, -0.2f, 0.5f, 1, 0xFF404040u, 0, 0},
      {16.2f, 16.4f, 0.5f, 1, 0xFF404040u, 0, 0}, {-0.1f, 16.9f, 0.5f, 1, 0xFF404040u, 0, 0}};
  q->SetVertexShader(kFvf144);
  q->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tris, sizeof(V144));
  for (std::uint32_t p : Frame(*q)) ASSERT_EQ(Rgb(p), 0x404040u);
}

TEST(RefRaster, CullModesByScreenWinding) {
  struct Case {
    std::uint32_t mode;
    bool clockwiseShown, counterClockwiseShown;
  } cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_CW, false, true}, {D3DCULL_CCW, true, false}};
  for (const Case& c : cases) {
    auto d = MakeDevice();
    d->SetRenderState(D3DRS_CULLMODE, c.mode);
    d->SetVertexShader(kFvf144);
    // Clockwise on screen (y down): top-left, top-right, bottom-left.
    const V144 cw[3] = {{0, 0, 0.5f, 1, 0xFFFF0000u, 0, 0},
                        {8, 0, 0.5f, 1, 0xFFFF0000u, 0, 0},
                        {0, 8, 0.5f, 1, 0xFFFF0000u, 0, 0}};
    // Counter-clockwise on screen: down the left side first, then to the right. It starts at (8,
    // 8), clear of the other triangle, so each probe below sees only one winding.
    const V144 ccw[3] = {{8, 8, 0.5f, 1, 0xFF00FF00u, 0, 0},
                         {8, 16, 0.5f, 1, 0xFF00FF00u, 0, 0},
                         {16, 8, 0.5f, 1, 0xFF00FF00u, 0, 0}};
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(V144));
    d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(V144));
    const auto px = Frame(*d);
    EXPECT_EQ(Rgb(px[1 * 16 + 1]) == 0xFF0000u, c.clockwiseShown) << "mode " << c.mode;
    EXPECT_EQ(Rgb(px[9 * 16 + 9]) == 0x00FF00u, c.counterClockwiseShown) << "mode " << c.mode;
  }
  // The platform's default is counter-clockwise culling.
  auto d = CreateRefDevice(Params(4, 4), nullptr);
  EXPECT_EQ(d->State().Rs(D3DRS_CULLMODE), D3DCULL_CCW);
}

TEST(RefRaster, StripsAndFansKeepTheirWindingAndIndexedDrawsMatch) {
  auto d = MakeDevice();
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  // A strip of four triangles whose first is clockwise: all four must show.
  V144 strip[6];
  for (int i = 0; i < 6; ++i)
    strip[i] = V144{float(i / 2) * 5.0f + 1, (i % 2) ? 2.0f : 12.0f, 0.5f, 1, 0xFFFFFFFFu, 0, 0};
  d->SetVertexShader(kFvf144);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 4, strip, sizeof(V144));
  const auto plain = Frame(*d);
  int covered = 0;
  for (std::uint32_t p : plain) covered += Rgb(p) != 0;
  // The vertices lie at x = 1, 6, 11 and y = 2, 12, so the strip fills columns 1 to 10 and rows 2
  // to 11. A triangle lost to culling would leave the count short.
  EXPECT_EQ(covered, 10 * 10);

  // The strip written out as a list. Every second triangle has its vertices reordered, (2, 1, 3)
  // rather than (1, 2, 3), to stay clockwise as the strip rule does implicitly.
  const std::uint16_t i16[12] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
  const std::uint32_t i32[12] = {0, 1, 2, 2, 1, 3, 2, 3, 4, 4, 3, 5};
  for (int wide = 0; wide < 2; ++wide) {
    auto e = MakeDevice();
    e->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    e->SetVertexShader(kFvf144);
    e->DrawIndexedPrimitiveUP(D3DPT_TRIANGLELIST, 6, 4, wide ? static_cast<const void*>(i32) : i16,
                              wide != 0, strip, sizeof(V144));
    EXPECT_EQ(Frame(*e), plain) << (wide ? "32-bit" : "16-bit");
  }
}

TEST(RefRaster, TransformedGeometryFillsTheViewportExactly) {
  auto d = MakeDevice();
  // X 4, y 2, width 8, height 10: the square from -1 to 1 has to land on columns 4 to 11 and rows
  // 2 to 11.
  D3DVIEWPORT8 vp{4, 2, 8, 10, 0, 1};
  d->SetViewport(vp);
  d->SetVertexShader(kFvf142);
  const V142 v[4] = {{-1, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                     {1, 1, 0.5f, 0xFFFFFFFFu, 0, 0},
                     {-1, -1, 0.5f, 0xFFFFFFFFu, 0, 0},
                     {1, -1, 0.5f, 0xFFFFFFFFu, 0, 0}};
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V142));
  // A larger triangle is clipped to the viewport too.
  const V142 big[3] = {{-9, 9, 0.5f, 0xFFFFFFFFu, 0, 0},
                       {9, 9, 0.5f, 0xFFFFFFFFu, 0, 0},
                       {-9, -9, 0.5f, 0xFFFFFFFFu, 0, 0}};
  // Unclipped, the corner at x = -9 would map to 4 - 8 * 4 = -28, so pixels left of and above the
  // viewport would be lit.
  d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, big, sizeof(V142));
  const auto px = Frame(*d);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      EXPECT_EQ(Rgb(px[y * 16 + x]) != 0, x >= 4 && x < 12 && y >= 2 && y < 12) << x << "," << y;
}

TEST(RefRaster, FlatShadingTakesEachTrianglesFirstVertex) {
  auto d = MakeDevice();
  d->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  d->SetVertexShader(kFvf144);
  // Strip: triangle 0 = (v0, v1, v2), triangle 1 = (v1, v3, v2): first vertices v0 and v1.
  const V144 strip[4] = {{0, 0, 0.5f, 1, 0xFFFF0000u, 0, 0},
                         {16, 0, 0.5f, 1, 0xFF00FF00u, 0, 0},
                         {0, 16, 0.5f, 1, 0xFF0000FFu, 0, 0},
                         {16, 16, 0.5f, 1, 0xFFFFFFFFu, 0, 0}};
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(V144));
  auto px = Frame(*d);
  // The probes lie on either side of the strip's diagonal. All four vertex colours differ, so a
  // wrong choice of vertex or any interpolation shows up as another colour.
  EXPECT_EQ(Rgb(px[2 * 16 + 2]), 0xFF0000u);
  EXPECT_EQ(Rgb(px[13 * 16 + 13]), 0x00FF00u);
  // Fan: triangle i = (v[i+1], v[i+2], v0): the first vertex is v1, not the centre.
  auto f = MakeDevice();
  f->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  f->SetVertexShader(kFvf144);
  const V144 fan[3] = {{0, 0, 0.5f, 1, 0xFFFF0000u, 0, 0},
                       {16, 0, 0.5f, 1, 0xFF00FF00u, 0, 0},
                       {0, 16, 0.5f, 1, 0xFF0000FFu, 0, 0}};
  f->DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 1, fan, sizeof(V144));
  px = Frame(*f);
  EXPECT_EQ(Rgb(px[2 * 16 + 2]), 0x00FF00u);
}

}  // namespace
}  // namespace kv
