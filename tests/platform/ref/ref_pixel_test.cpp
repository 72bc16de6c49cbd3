// The tests and blending at the end of the reference device's pixel pipeline.
#include <gtest/gtest.h>

#include "platform/ref/support/ref_scene.h"

namespace kv {
namespace {

using namespace reftest;

// Checks the per-pixel alpha test, depth test and blending by drawing full-target quads and
// reading back one or two pixels. The cases are tables of render states with expected results, and
// each row gets its own device so that no state or depth carries over. The order of this array
// matters: the alpha test walks it in step with its own table of expected passes.
constexpr std::uint32_t kFuncs[8] = {D3DCMP_NEVER,        D3DCMP_LESS,    D3DCMP_EQUAL,
                                     D3DCMP_LESSEQUAL,    D3DCMP_GREATER, D3DCMP_NOTEQUAL,
                                     D3DCMP_GREATEREQUAL, D3DCMP_ALWAYS};

TEST(RefPixel, AlphaTestComparesWithTheReference) {
  // Alpha 0x80 against the reference 0x80: only the functions that accept equality pass.
  const bool passes[8] = {false, false, true, true, false, false, true, true};
  for (int i = 0; i < 8; ++i) {
    auto d = MakeDevice(4, 4);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    d->SetRenderState(D3DRS_ALPHAREF, 0x80);
    d->SetRenderState(D3DRS_ALPHAFUNC, kFuncs[i]);
    // Alpha is taken straight from the vertex colour, so exactly 0x80 reaches the comparison. The
    // quad is white, so a pixel that is not black means the test passed.
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    Quad(*d, 0, 0, 4, 4, 0x80FFFFFFu);
    EXPECT_EQ(Rgb(Frame(*d)[5]) != 0, passes[i]) << "function " << kFuncs[i];
  }
}

TEST(RefPixel, DepthFunctionsAndDepthWrite) {
  struct Case {
    float z;
    std::uint32_t func;
    bool passes;
  } cases[] = {{0.5f, D3DCMP_LESS, false},         {0.25f, D3DCMP_LESS, true},
               {0.5f, D3DCMP_LESSEQUAL, true},     {0.5f, D3DCMP_EQUAL, true},
               {0.75f, D3DCMP_EQUAL, false},       {0.75f, D3DCMP_GREATER, true},
               {0.5f, D3DCMP_GREATER, false},      {0.5f, D3DCMP_NOTEQUAL, false},
               {0.75f, D3DCMP_GREATEREQUAL, true}, {0.25f, D3DCMP_NEVER, false},
               {0.9f, D3DCMP_ALWAYS, true}};
  for (const Case& c : cases) {
    auto d = MakeDevice(4, 4);
    Quad(*d, 0, 0, 4, 4, 0xFFFF0000u, 0.5f);  // default LESSEQUAL against the cleared 1.0
    d->SetRenderState(D3DRS_ZFUNC, c.func);
    // The stored depth is 0.5 by now, so the new z is the left operand: 0.25 passes LESS and 0.75
    // passes GREATER. Green means the second quad won, red that it was rejected.
    Quad(*d, 0, 0, 4, 4, 0xFF00FF00u, c.z);
    EXPECT_EQ(Rgb(Frame(*d)[5]) == 0x00FF00u, c.passes) << "z " << c.z << " function " << c.func;
  }
  // Without depth writes the depth buffer keeps the far value; with depth off nothing is tested.
  auto d = MakeDevice(4, 4);
  d->SetRenderState(D3DRS_ZWRITEENABLE, 0);
  Quad(*d, 0, 0, 4, 4, 0xFFFF0000u, 0.2f);
  d->SetRenderState(D3DRS_ZWRITEENABLE, 1);
  // Green at 0.6 is visible only because red at 0.2 left the cleared depth in place; had red
  // written its depth, LESSEQUAL would reject green.
  Quad(*d, 0, 0, 4, 4, 0xFF00FF00u, 0.6f);
  d->SetRenderState(D3DRS_ZENABLE, 0);
  // Blue at 0.9 lies behind the stored 0.6 and would fail with depth testing on. It covers rows 2
  // and 3 only, so row 0 still shows the green quad.
  Quad(*d, 0, 2, 4, 4, 0xFF0000FFu, 0.9f);
  const auto px = Frame(*d);
  EXPECT_EQ(Rgb(px[0]), 0x00FF00u);
  EXPECT_EQ(Rgb(px[3 * 4]), 0x0000FFu);
}

TEST(RefPixel, BlendFactors) {
  // Destination blue (and, on targets with alpha, alpha 0x40); source red with alpha 0x80.
  struct Case {
    // For SRCALPHA with INVSRCALPHA, red becomes 255 * 128 / 255 = 0x80 and blue 255 * 127 / 255 =
    // 0x7F. For SRCALPHASAT the source factor is the smaller of source alpha and one minus
    // destination alpha, min(0x80, 0xBF), hence red 0x80.
    std::uint32_t src, dest;
    D3DFORMAT target;
    std::uint32_t expected;
  } cases[] = {
      {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DFMT_X8R8G8B8, 0x80007Fu},
      {D3DBLEND_ONE, D3DBLEND_ONE, D3DFMT_X8R8G8B8, 0xFF00FFu},
      {D3DBLEND_ZERO, D3DBLEND_SRCCOLOR, D3DFMT_X8R8G8B8, 0x000000u},
      {D3DBLEND_INVDESTCOLOR, D3DBLEND_ONE, D3DFMT_X8R8G8B8, 0xFF00FFu},
      {D3DBLEND_DESTALPHA, D3DBLEND_ZERO, D3DFMT_X8R8G8B8, 0xFF0000u},  // no alpha: reads as 1
      {D3DBLEND_DESTALPHA, D3DBLEND_ZERO, D3DFMT_A8R8G8B8, 0x400000u},
      {D3DBLEND_SRCALPHASAT, D3DBLEND_INVDESTALPHA, D3DFMT_A8R8G8B8, 0x8000BFu},
  };
  for (const Case& c : cases) {
    auto d = MakeDevice(4, 4, c.target);
    d->Clear(D3DCLEAR_TARGET, 0x400000FFu, 1.0f, 0);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    d->SetRenderState(D3DRS_SRCBLEND, c.src);
    d->SetRenderState(D3DRS_DESTBLEND, c.dest);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    Quad(*d, 0, 0, 4, 4, 0x80FF0000u);
    EXPECT_EQ(Rgb(Frame(*d)[5]), c.expected)
        << "blend " << c.src << "/" << c.dest << " target " << c.target;
  }
}

}  // namespace
}  // namespace kv
