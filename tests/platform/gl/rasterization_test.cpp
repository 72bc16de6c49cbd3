// Rasterization traps of the OpenGL device: pixel centres, depth range,
// winding and culling, depth test and writes, shading, blending, alpha test,
// clears, rows the scene promises to cover, and every way the system hands over
// vertices.
#include <gtest/gtest.h>

#include "platform/gl/support/gl_scene.h"

namespace kv {
namespace testing {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
constexpr std::uint32_t kBlack = 0xFF000000u, kWhite = 0xFFFFFFFFu;

using Rasterization = GlScene;

TEST_F(Rasterization, ClearFillsTheViewportWithColourAndDepth) {
  Begin(0xFF204060u);
  // A clear inside a smaller viewport leaves the rest alone.
  D3DVIEWPORT8 vp{16, 8, 16, 8, 0, 1};
  Dev().SetViewport(vp);
  Dev().Clear(D3DCLEAR_TARGET, kRed, 1.0f, 0);
  Dev().SetViewport(D3DVIEWPORT8{0, 0, kSize, kSize, 0, 1});
  // Depth cleared to 0.5: a rectangle at 0.6 fails the default less-or-equal test.
  Dev().Clear(D3DCLEAR_ZBUFFER, 0, 0.5f, 0);
  Dev().SetRenderState(D3DRS_LIGHTING, 0);
  ScreenRect(40, 40, 60, 60, 0.6f, kGreen);
  ScreenRect(40, 0, 60, 20, 0.4f, kGreen);
  Show();
  EXPECT_COLOUR(Pixel(0, 0), 0xFF204060u);
  EXPECT_COLOUR(Pixel(16, 8), kRed);
  EXPECT_COLOUR(Pixel(31, 15), kRed);
  EXPECT_COLOUR(Pixel(32, 15), 0xFF204060u);
  EXPECT_COLOUR(Pixel(31, 16), 0xFF204060u);
  EXPECT_COLOUR(Pixel(50, 50), 0xFF204060u);
  EXPECT_COLOUR(Pixel(50, 10), kGreen);
}

TEST_F(Rasterization, RowsTheSceneWillCoverAreLeftUndrawnUntilThePromiseEnds) {
  Begin(kBlue);
  Dev().SetRenderState(D3DRS_LIGHTING, 0);
  Dev().SetRowsCoveredFrom(40);
  ScreenRect(0, 0, kSize, kSize, 0.5f, kRed);
  Dev().SetRowsCoveredFrom(Device::kNoRowsCovered);
  ScreenRect(0, 56, kSize, kSize, 0.5f, kGreen);
  Show();
  EXPECT_COLOUR(Pixel(10, 0), kRed);
  EXPECT_COLOUR(Pixel(10, 39), kRed);
  EXPECT_COLOUR(Pixel(10, 40), kBlue);  // promised, so not drawn
  EXPECT_COLOUR(Pixel(10, 55), kBlue);
  EXPECT_COLOUR(Pixel(10, 56), kGreen);  // after the promise
  // A promise past the bottom row cuts nothing; clears ignore promises.
  Begin(kBlue);
  Dev().SetRowsCoveredFrom(kSize);
  ScreenRect(0, 0, kSize, kSize, 0.5f, kRed);
  Dev().SetRowsCoveredFrom(8);
  Dev().Clear(D3DCLEAR_TARGET, kGreen, 1.0f, 0);
  Dev().SetRowsCoveredFrom(Device::kNoRowsCovered);
  Show();
  EXPECT_COLOUR(Pixel(10, 63), kGreen);
}

TEST_F(Rasterization, PretransformedVerticesArePixelsWithCentresAtIntegers) {
  Begin();
  // Lighting stays on: pre-transformed vertices are never lit.
  ScreenRect(8, 8, 24, 24, 0.5f, kRed);
  // Depth testing off: a depth outside 0..1 (as the text draws use) still shows.
  Dev().SetRenderState(D3DRS_ZENABLE, 0);
  ScreenRect(40, 8, 56, 24, -2.0f, kGreen);
  // x = 40.5 lies between the centres 40 and 41: the first column covered is 41.
  ScreenRect(40.5f, 40.5f, 48.5f, 48.5f, 0.5f, kBlue);
  Show();
  Save("pretransformed");
  // The rectangle [8, 24) covers exactly the pixels 8 to 23 in both directions.
  EXPECT_COLOUR(Pixel(8, 8), kRed);
  EXPECT_COLOUR(Pixel(23, 23), kRed);
  EXPECT_COLOUR(Pixel(23, 8), kRed);
  EXPECT_COLOUR(Pixel(7, 8), kBlack);
  EXPECT_COLOUR(Pixel(8, 7), kBlack);
  EXPECT_COLOUR(Pixel(24, 23), kBlack);
  EXPECT_COLOUR(Pixel(23, 24), kBlack);
  EXPECT_COLOUR(Pixel(48, 16), kGreen);
  EXPECT_COLOUR(Pixel(40, 40), kBlack);
  EXPECT_COLOUR(Pixel(41, 41), kBlue);
  EXPECT_COLOUR(Pixel(48, 48), kBlue);
  EXPECT_COLOUR(Pixel(49, 48), kBlack);
}

TEST_F(Rasterization, ClipDepthRunsFromZeroToW) {
  Begin();
  Dev().SetRenderState(D3DRS_LIGHTING, 0);
  Dev().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  // Identity matrices: clip z is the vertex z, w is 1.
  auto square = [&](float x0, float y0, float z, std::uint32_t colour) {
    const V142 v[4] = {{x0, y0, z, colour, 0, 0},
                       {x0 + 0.5f, y0, z, colour, 0, 0},
                       {x0, y0 - 0.5f, z, colour, 0, 0},
                       {x0 + 0.5f, y0 - 0.5f, z, colour, 0, 0}};
    Dev().SetVertexShader(kFvf142);
    Dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V142));
  };
  square(-0.75f, 0.75f, -0.5f, kRed);   // in front of the near plane: clipped away
  square(0.25f, 0.75f, 0.5f, kGreen);   // depth 0.5
  square(-0.75f, -0.25f, 1.5f, kBlue);  // behind the far plane: clipped away
  // Depth written by the green square is 0.5: a screen rectangle at 0.49
  // passes the less-or-equal test over it, one at 0.51 does not.
  ScreenRect(40, 8, 48, 24, 0.49f, kWhite);
  ScreenRect(48, 8, 56, 24, 0.51f, kRed);
  Show();
  Save("depth_range");
  EXPECT_COLOUR(Pixel(12, 12), kBlack);
  EXPECT_COLOUR(Pixel(12, 52), kBlack);
  EXPECT_COLOUR(Pixel(44, 12), kWhite);
  EXPECT_COLOUR(Pixel(52, 12), kGreen);
}

// Two triangles: one clockwise on screen (y down), one counter-clockwise.
struct CullCase {
  std::uint32_t cullMode;
  bool clockwiseShown, counterClockwiseShown;
};

class Culling : public GlScene, public ::testing::WithParamInterface<CullCase> {};

TEST_P(Culling, FrontFacesAreClockwiseOnScreen) {
  const CullCase c = GetParam();
  Begin();
  Dev().SetRenderState(D3DRS_CULLMODE, c.cullMode);
  const V144 cw[3] = {
      {4, 4, 0.5f, 1, kRed, 0, 0}, {28, 4, 0.5f, 1, kRed, 0, 0}, {4, 28, 0.5f, 1, kRed, 0, 0}};
  const V144 ccw[3] = {{36, 4, 0.5f, 1, kGreen, 0, 0},
                       {36, 28, 0.5f, 1, kGreen, 0, 0},
                       {60, 4, 0.5f, 1, kGreen, 0, 0}};
  Dev().SetVertexShader(kFvf144);
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, cw, sizeof(V144));
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, ccw, sizeof(V144));
  // The same two windings in a left-handed world seen through a perspective camera.
  PerspectiveCamera();
  Dev().SetRenderState(D3DRS_LIGHTING, 0);
  // Seen from the camera (y up on screen): top-left, bottom-right, bottom-left.
  const V142 worldCw[3] = {
      {-8, -1, 10, kRed, 0, 0}, {-1, -8, 10, kRed, 0, 0}, {-8, -8, 10, kRed, 0, 0}};
  const V142 worldCcw[3] = {
      {1, -1, 10, kGreen, 0, 0}, {1, -8, 10, kGreen, 0, 0}, {8, -8, 10, kGreen, 0, 0}};
  Dev().SetVertexShader(kFvf142);
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, worldCw, sizeof(V142));
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, worldCcw, sizeof(V142));
  Show();
  EXPECT_COLOUR(Pixel(8, 8), c.clockwiseShown ? kRed : kBlack);
  EXPECT_COLOUR(Pixel(40, 8), c.counterClockwiseShown ? kGreen : kBlack);
  // World y up is screen y down: the world triangles sit in the lower half.
  EXPECT_COLOUR(Pixel(10, 54), c.clockwiseShown ? kRed : kBlack);
  EXPECT_COLOUR(Pixel(38, 54), c.counterClockwiseShown ? kGreen : kBlack);
}

INSTANTIATE_TEST_SUITE_P(Modes, Culling,
                         ::testing::Values(CullCase{D3DCULL_CCW, true, false},
                                           CullCase{D3DCULL_CW, false, true},
                                           CullCase{D3DCULL_NONE, true, true}));

TEST_F(Rasterization, DepthFunctionAndWritesFollowTheirStates) {
  Begin();
  // Column 1: writes off, so a farther rectangle still passes.
  Dev().SetRenderState(D3DRS_ZWRITEENABLE, 0);
  ScreenRect(0, 0, 16, 64, 0.5f, kRed);
  Dev().SetRenderState(D3DRS_ZWRITEENABLE, 1);
  ScreenRect(0, 0, 16, 64, 0.7f, kGreen);
  // Column 2: written, so the farther one fails less-or-equal...
  ScreenRect(16, 0, 32, 64, 0.5f, kRed);
  ScreenRect(16, 0, 32, 64, 0.7f, kGreen);
  // ...and an equal depth passes it.
  ScreenRect(16, 32, 32, 64, 0.5f, kBlue);
  // Column 3: D3DCMP_GREATER lets the farther one through.
  ScreenRect(32, 0, 48, 64, 0.5f, kRed);
  Dev().SetRenderState(D3DRS_ZFUNC, D3DCMP_GREATER);
  ScreenRect(32, 0, 48, 64, 0.7f, kGreen);
  Dev().SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
  // Column 4: depth disabled draws regardless and writes nothing.
  ScreenRect(48, 0, 64, 64, 0.2f, kRed);
  Dev().SetRenderState(D3DRS_ZENABLE, 0);
  ScreenRect(48, 0, 64, 64, 0.9f, kGreen);
  Dev().SetRenderState(D3DRS_ZENABLE, 1);
  ScreenRect(48, 32, 64, 64, 0.3f, kBlue);  // fails against 0.2: nothing was written
  Show();
  EXPECT_COLOUR(Pixel(8, 8), kGreen);
  EXPECT_COLOUR(Pixel(24, 8), kRed);
  EXPECT_COLOUR(Pixel(24, 40), kBlue);
  EXPECT_COLOUR(Pixel(40, 8), kGreen);
  EXPECT_COLOUR(Pixel(56, 8), kGreen);
  EXPECT_COLOUR(Pixel(56, 40), kGreen);
}

TEST_F(Rasterization, FlatShadingTakesTheFirstVertexOfEachTriangle) {
  Begin();
  Dev().SetVertexShader(kFvf144);
  Dev().SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  const V144 tri[3] = {
      {2, 2, 0.5f, 1, kRed, 0, 0}, {30, 2, 0.5f, 1, kGreen, 0, 0}, {2, 30, 0.5f, 1, kBlue, 0, 0}};
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, tri, sizeof(V144));  // Gouraud (default)
  Dev().SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
  V144 flat[3] = {tri[0], tri[1], tri[2]};
  for (V144& v : flat) v.x += 32;
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, flat, sizeof(V144));
  // A strip's second triangle (vertices 1, 2, 3) takes vertex 1; a fan's
  // triangles (0, i + 1, i + 2) take vertex i + 1.
  const V144 strip[4] = {{2, 34, 0.5f, 1, kRed, 0, 0},
                         {30, 34, 0.5f, 1, kGreen, 0, 0},
                         {2, 62, 0.5f, 1, kBlue, 0, 0},
                         {30, 62, 0.5f, 1, kWhite, 0, 0}};
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, strip, sizeof(V144));
  const V144 fan[4] = {{34, 34, 0.5f, 1, kRed, 0, 0},
                       {62, 34, 0.5f, 1, kGreen, 0, 0},
                       {62, 62, 0.5f, 1, kBlue, 0, 0},
                       {34, 62, 0.5f, 1, kWhite, 0, 0}};
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLEFAN, 2, fan, sizeof(V144));
  Show();
  Save("shading");
  const std::uint32_t mixed = Pixel(10, 10);
  EXPECT_GT((mixed >> 16) & 0xFF, 0x40u);
  EXPECT_GT((mixed >> 8) & 0xFF, 0x20u);
  EXPECT_GT(mixed & 0xFF, 0x20u);
  EXPECT_COLOUR(Pixel(42, 10), kRed);
  EXPECT_COLOUR(Pixel(36, 4), kRed);
  EXPECT_COLOUR(Pixel(6, 38), kRed);     // strip triangle 0
  EXPECT_COLOUR(Pixel(26, 58), kGreen);  // strip triangle 1
  EXPECT_COLOUR(Pixel(58, 40), kGreen);  // fan triangle 0
  EXPECT_COLOUR(Pixel(40, 58), kBlue);   // fan triangle 1
}

struct BlendCase {
  const char* name;
  std::uint32_t src, dest, colour;
  std::uint32_t expected;  // over a background of 0xFF2040C0
};

class Blending : public GlScene, public ::testing::WithParamInterface<BlendCase> {};

TEST_P(Blending, FactorsCombineSourceAndDestination) {
  const BlendCase c = GetParam();
  Begin(0xFF2040C0u);
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Dev().SetRenderState(D3DRS_SRCBLEND, c.src);
  Dev().SetRenderState(D3DRS_DESTBLEND, c.dest);
  // No texture reads as opaque white: modulating passes the vertex colour and alpha.
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  ScreenRect(0, 0, 64, 64, 0.5f, c.colour);
  Show();
  EXPECT_COLOUR(Pixel(32, 32), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Factors, Blending,
    ::testing::Values(
        BlendCase{"half red over blue", D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x80FF0000u,
                  0xFF8F2060u},
        BlendCase{"additive clamps", D3DBLEND_ONE, D3DBLEND_ONE, 0xFFF0F000u, 0xFFFFFFC0u},
        BlendCase{"multiply", D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, 0xFF808080u, 0xFF102060u},
        BlendCase{"source only", D3DBLEND_ONE, D3DBLEND_ZERO, 0x00123456u, 0xFF123456u},
        BlendCase{"destination only", D3DBLEND_ZERO, D3DBLEND_ONE, 0xFF123456u, 0xFF2040C0u}),
    [](const ::testing::TestParamInfo<BlendCase>& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST_F(Rasterization, ABackBufferWithoutAlphaReadsItsAlphaAsOpaque) {
  // X8R8G8B8: a clear with alpha 0 still leaves a destination alpha of 255.
  Begin(0x00000000u);
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTALPHA);
  Dev().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  ScreenRect(0, 0, 64, 64, 0.5f, 0xFF40C080u);
  Show();
  EXPECT_COLOUR(Pixel(32, 32), 0xFF40C080u);
}

TEST_F(Rasterization, AlphaTestComparesWithTheReference) {
  Begin();
  Dev().SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  Dev().SetRenderState(D3DRS_ALPHAREF, 8);
  Dev().SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  ScreenRect(0, 0, 16, 32, 0.5f, 0x06FF0000u);
  ScreenRect(16, 0, 32, 32, 0.5f, 0x08FF0000u);
  ScreenRect(32, 0, 48, 32, 0.5f, 0x0AFF0000u);
  Dev().SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_LESS);
  ScreenRect(0, 32, 16, 64, 0.5f, 0x06FF0000u);
  ScreenRect(32, 32, 48, 64, 0.5f, 0x0AFF0000u);
  Dev().SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  ScreenRect(48, 32, 64, 64, 0.5f, 0x00FF0000u);  // alpha 0 without the test: drawn
  Show();
  EXPECT_COLOUR(Pixel(8, 8), kBlack);
  EXPECT_COLOUR(Pixel(24, 8), kRed);
  EXPECT_COLOUR(Pixel(40, 8), kRed);
  EXPECT_COLOUR(Pixel(8, 40), kRed);
  EXPECT_COLOUR(Pixel(40, 40), kBlack);
  EXPECT_COLOUR(Pixel(56, 40), kRed);
}

// One square drawn in every way the system hands vertices over.
enum class Source { kUser, kBuffer, kIndexed16, kIndexed32 };
struct VertexCase {
  const char* name;
  std::uint32_t fvf;
  D3DPRIMITIVETYPE type;
  Source source;
};

class VertexInput : public GlScene, public ::testing::WithParamInterface<VertexCase> {};

TEST_P(VertexInput, EveryFormatAndSourceDrawsTheSquare) {
  const VertexCase c = GetParam();
  Begin();
  PerspectiveCamera();
  Dev().SetRenderState(D3DRS_LIGHTING, c.fvf == kFvf112 ? 1 : 0);
  // Corners clockwise on screen: top-left, top-right, bottom-right, bottom-left.
  // The world square spans x, y in [-5, 5] at z = 10; the screen square pixels 16..48.
  const float world[4][2] = {{-5, 5}, {5, 5}, {5, -5}, {-5, -5}};
  const float screen[4][2] = {{16, 16}, {48, 16}, {48, 48}, {16, 48}};
  std::vector<std::uint8_t> corners;
  std::uint32_t stride = 0;
  for (int i = 0; i < 4; ++i) {
    if (c.fvf == kFvf142) {
      const V142 v{world[i][0], world[i][1], 10, kGreen, 0, 0};
      corners.insert(corners.end(), reinterpret_cast<const std::uint8_t*>(&v),
                     reinterpret_cast<const std::uint8_t*>(&v) + sizeof v);
      stride = sizeof v;
    } else if (c.fvf == kFvf144) {
      const V144 v{screen[i][0], screen[i][1], 0.5f, 1, kGreen, 0, 0};
      corners.insert(corners.end(), reinterpret_cast<const std::uint8_t*>(&v),
                     reinterpret_cast<const std::uint8_t*>(&v) + sizeof v);
      stride = sizeof v;
    } else {
      const V112 v{world[i][0], world[i][1], 10, 0, 0, -1, 0, 0};
      corners.insert(corners.end(), reinterpret_cast<const std::uint8_t*>(&v),
                     reinterpret_cast<const std::uint8_t*>(&v) + sizeof v);
      stride = sizeof v;
    }
  }
  if (c.fvf == kFvf112) {
    // Lit by the material's emissive green alone.
    D3DMATERIAL8 m;
    m.emissive = ColourValue{0, 1, 0, 1};
    m.diffuse = ColourValue{0, 0, 0, 1};
    Dev().SetMaterial(m);
  }
  // Vertex order per primitive type, as corner indices.
  std::vector<std::uint32_t> order;
  switch (c.type) {
    case D3DPT_TRIANGLELIST:
      order = {0, 1, 2, 0, 2, 3};
      break;
    case D3DPT_TRIANGLESTRIP:
      order = {0, 1, 3, 2};
      break;
    default:
      order = {0, 1, 2, 3};
      break;  // fan
  }
  const std::uint32_t prims = c.type == D3DPT_TRIANGLELIST ? 2 : 2;
  Dev().SetVertexShader(c.fvf);
  std::vector<std::uint8_t> expanded;
  for (std::uint32_t i : order)
    expanded.insert(expanded.end(), corners.begin() + i * stride,
                    corners.begin() + (i + 1) * stride);
  std::unique_ptr<VertexBuffer> vb;
  switch (c.source) {
    case Source::kUser:
      EXPECT_EQ(Dev().DrawPrimitiveUP(c.type, prims, expanded.data(), stride), S_OK);
      break;
    case Source::kBuffer: {
      // Offset by one unused vertex to check the start vertex.
      ASSERT_EQ(Dev().CreateVertexBuffer(std::uint32_t(expanded.size() + stride), 0, c.fvf,
                                         D3DPOOL_SYSTEMMEM, &vb),
                S_OK);
      std::uint8_t* p = nullptr;
      ASSERT_EQ(vb->Lock(0, 0, &p), S_OK);
      std::fill(p, p + stride, 0xFF);
      std::copy(expanded.begin(), expanded.end(), p + stride);
      vb->Unlock();
      Dev().SetStreamSource(0, vb.get(), stride);
      EXPECT_EQ(Dev().DrawPrimitive(c.type, 1, prims), S_OK);
      break;
    }
    case Source::kIndexed16: {
      std::vector<std::uint16_t> idx(order.begin(), order.end());
      EXPECT_EQ(
          Dev().DrawIndexedPrimitiveUP(c.type, 4, prims, idx.data(), false, corners.data(), stride),
          S_OK);
      break;
    }
    case Source::kIndexed32: {
      EXPECT_EQ(Dev().DrawIndexedPrimitiveUP(c.type, 4, prims, order.data(), true, corners.data(),
                                             stride),
                S_OK);
      break;
    }
  }
  Show();
  EXPECT_COLOUR(Pixel(20, 20), kGreen) << c.name;
  EXPECT_COLOUR(Pixel(44, 20), kGreen) << c.name;
  EXPECT_COLOUR(Pixel(20, 44), kGreen) << c.name;
  EXPECT_COLOUR(Pixel(44, 44), kGreen) << c.name;
  EXPECT_COLOUR(Pixel(10, 32), kBlack) << c.name;
  EXPECT_COLOUR(Pixel(54, 32), kBlack) << c.name;
}

std::vector<VertexCase> AllVertexCases() {
  std::vector<VertexCase> cases;
  const std::pair<std::uint32_t, const char*> formats[] = {{kFvf142, "xyz_diffuse_tex1"},
                                                           {kFvf144, "xyzrhw_diffuse_tex1"},
                                                           {kFvf112, "xyz_normal_tex1"}};
  const std::pair<D3DPRIMITIVETYPE, const char*> types[] = {
      {D3DPT_TRIANGLELIST, "list"}, {D3DPT_TRIANGLESTRIP, "strip"}, {D3DPT_TRIANGLEFAN, "fan"}};
  const std::pair<Source, const char*> sources[] = {{Source::kUser, "user"},
                                                    {Source::kBuffer, "buffer"},
                                                    {Source::kIndexed16, "index16"},
                                                    {Source::kIndexed32, "index32"}};
  static std::vector<std::string> names;
  names.reserve(64);
  for (auto& f : formats)
    for (auto& t : types)
      for (auto& s : sources) {
        names.push_back(std::string(f.second) + "_" + t.second + "_" + s.second);
        cases.push_back(VertexCase{names.back().c_str(), f.first, t.first, s.first});
      }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Formats, VertexInput, ::testing::ValuesIn(AllVertexCases()),
                         [](const ::testing::TestParamInfo<VertexCase>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(Rasterization, AStrideShorterThanTheFormatIsRefused) {
  const V144 quad[4] = {};
  Dev().SetVertexShader(kFvf144);
  EXPECT_LT(Dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, 24), 0);
}

}  // namespace
}  // namespace testing
}  // namespace kv
