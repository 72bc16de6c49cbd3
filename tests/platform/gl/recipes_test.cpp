// The system's own draw recipes on the OpenGL device, state for state as its
// draw routines set them: overlay quads, text runs, cloud layers, near water,
// flat sprites with their alpha test, and X-file meshes with mirrored
// addressing. Each recipe is checked at a few pixels; the frame is saved.
#include <gtest/gtest.h>

#include "platform/gl/support/gl_scene.h"

namespace kv {
namespace testing {
namespace {

using Recipes = GlScene;

TEST_F(Recipes, OverlayQuadAndTextRun) {
  // An opaque picture (no alpha in its format) and a glyph texture whose alpha
  // marks the glyph: left half opaque, right half clear.
  auto picture = MakeTexture(8, 8, 1, D3DFMT_R8G8B8, [](int, int, int) { return 0x00406080u; });
  auto glyphs = MakeTexture(8, 8, 0, D3DFMT_A8R8G8B8, [](int x, int, int level) {
    return (level > 0 || x < 4) ? 0xFFFFFFFFu : 0x00FFFFFFu;
  });
  Begin();
  // Overlay quad: depth and lighting off, blending on, MODULATE, colour alpha 150.
  Dev().SetRenderState(D3DRS_ZENABLE, 0);
  Dev().SetRenderState(D3DRS_ZWRITEENABLE, 0);
  Dev().SetRenderState(D3DRS_LIGHTING, 0);
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  Dev().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Dev().SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  Dev().SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  Dev().SetTexture(0, picture.get());
  ScreenRect(0, 0, 64, 32, 0.9f, 0xFFFFFFFFu, 0.001f, 0.001f, 0.999f, 0.999f);
  ScreenRect(0, 32, 32, 40, 0.9f, 0x96FFFFFFu, 0.001f, 0.001f, 0.999f, 0.999f);
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  Dev().SetRenderState(D3DRS_ZWRITEENABLE, 1);
  Dev().SetRenderState(D3DRS_ZENABLE, 1);
  // Text run: the same with a point mip filter, z = -2, strip order
  // left-bottom, left-top, right-bottom, right-top.
  Dev().SetRenderState(D3DRS_ZENABLE, 0);
  Dev().SetRenderState(D3DRS_ZWRITEENABLE, 0);
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Dev().SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  Dev().SetTexture(0, glyphs.get());
  const std::uint32_t colour = 0xFFFFFF00u;
  const V144 glyph[4] = {{8, 60, -2, 1, colour, 0, 1},
                         {8, 44, -2, 1, colour, 0, 0.06f},
                         {24, 60, -2, 1, colour, 1, 1},
                         {24, 44, -2, 1, colour, 1, 0.06f}};
  Dev().SetVertexShader(kFvf144);
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, glyph, sizeof(V144));
  Show();
  Save("overlay_text");
  EXPECT_COLOUR(Pixel(32, 16), 0xFF406080u);
  // 150/255 of the picture over black.
  EXPECT_COLOUR(Pixel(16, 36), 0xFF25384Bu);
  EXPECT_COLOUR(Pixel(10, 52), 0xFFFFFF00u);  // the glyph's opaque half, in the text colour
  EXPECT_COLOUR(Pixel(22, 52), 0xFF000000u);  // its clear half
}

TEST_F(Recipes, CloudLayerAndNearWater) {
  auto clouds = MakeTexture(4, 4, 1, D3DFMT_A8R8G8B8, [](int, int, int) { return 0x80808080u; });
  auto water = MakeTexture(4, 4, 1, D3DFMT_A8R8G8B8, [](int, int, int) { return 0x400060A0u; });
  Begin(0xFF102030u);
  PerspectiveCamera();
  Dev().SetRenderState(D3DRS_LIGHTING, 0);
  Dev().SetVertexShader(kFvf142);
  // Cloud layer: no depth, blended, MODULATE2X colour, MODULATE alpha, vertex
  // colour 0xCCCCCCCC, from a vertex buffer.
  std::unique_ptr<VertexBuffer> vb;
  ASSERT_EQ(Dev().CreateVertexBuffer(1296, 0, kFvf142, D3DPOOL_SYSTEMMEM, &vb), S_OK);
  std::uint8_t* mem = nullptr;
  ASSERT_EQ(vb->Lock(0, 0, &mem), S_OK);
  auto* v = reinterpret_cast<V142*>(mem);
  const std::uint32_t c = 0xCCCCCCCCu;
  v[0] = {-10, 10, 10, c, 0, 0};
  v[1] = {0, 10, 10, c, 1, 0};
  v[2] = {-10, 0, 10, c, 0, 1};
  v[3] = {-10, 0, 10, c, 0, 1};
  v[4] = {0, 10, 10, c, 1, 0};
  v[5] = {0, 0, 10, c, 1, 1};
  vb->Unlock();
  Dev().SetTexture(0, clouds.get());
  Dev().SetStreamSource(0, vb.get(), 24);
  Dev().SetRenderState(D3DRS_ZWRITEENABLE, 0);
  Dev().SetRenderState(D3DRS_ZENABLE, 0);
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Dev().SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  Dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  Dev().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Dev().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Dev().SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE2X);
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  Dev().DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Near water: depth on, MODULATE colour, the texture's alpha alone.
  Dev().SetRenderState(D3DRS_ZWRITEENABLE, 1);
  Dev().SetRenderState(D3DRS_ZENABLE, 1);
  Dev().SetTexture(0, water.get());
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  const V142 tile[6] = {{0, 0, 10, 0xFFFFFFFFu, 0, 0},   {10, 0, 10, 0xFFFFFFFFu, 1, 0},
                        {0, -10, 10, 0xFFFFFFFFu, 0, 1}, {0, -10, 10, 0xFFFFFFFFu, 0, 1},
                        {10, 0, 10, 0xFFFFFFFFu, 1, 0},  {10, -10, 10, 0xFFFFFFFFu, 1, 1}};
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, tile, sizeof(V142));
  Show();
  Save("clouds_water");
  // Cloud: colour 2 x 0.5 x 0.8 = 0.8 at alpha 0.5 x 0.8 = 0.4 over the background.
  const auto mix = [](int src, int dst, float a) { return int(src * a + dst * (1 - a) + 0.5f); };
  const float ca = (128.0f / 255) * (204.0f / 255);
  const int cv = 205;
  EXPECT_COLOUR(Pixel(16, 16), 0xFF000000u | (mix(cv, 0x10, ca) << 16) | (mix(cv, 0x20, ca) << 8) |
                                   mix(cv, 0x30, ca));
  // Water: a quarter of the texture's colour over the background.
  const float wa = 64.0f / 255;
  EXPECT_COLOUR(Pixel(48, 48), 0xFF000000u | (mix(0, 0x10, wa) << 16) | (mix(0x60, 0x20, wa) << 8) |
                                   mix(0xA0, 0x30, wa));
}

TEST_F(Recipes, FlatSpriteAlphaTestAndMirroredMesh) {
  // Shadow sprite: a texture whose alpha runs 0, 4, 8, 12 across four texels.
  auto shade = MakeTexture(4, 1, 1, D3DFMT_A8R8G8B8, [](int x, int, int) {
    return (std::uint32_t(x * 4) << 24) | 0x00FFFFFFu;
  });
  auto skin = MakeTexture(2, 1, 1, D3DFMT_X8R8G8B8,
                          [](int x, int, int) { return x == 0 ? 0xFFFF0000u : 0xFF0000FFu; });
  Begin();
  PerspectiveCamera();
  // DrawFixed: lighting off, blended ONE / ONE, alpha test >= 8; point filtering
  // here so that each texel covers a quarter of the quad.
  Dev().SetRenderState(D3DRS_LIGHTING, 0);
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  Dev().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  Dev().SetRenderState(D3DRS_ALPHATESTENABLE, 1);
  Dev().SetRenderState(D3DRS_ALPHAREF, 8);
  Dev().SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  Dev().SetTexture(0, shade.get());
  const std::uint32_t w = 0xFF808080u;
  const V142 quad[4] = {
      {-10, 10, 10, w, 0, 0}, {10, 10, 10, w, 1, 0}, {-10, 0, 10, w, 0, 1}, {10, 0, 10, w, 1, 1}};
  Dev().SetVertexShader(kFvf142);
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V142));
  Dev().SetRenderState(D3DRS_ALPHATESTENABLE, 0);
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  // X-file mesh: lit, material from the sources (no diffuse in 0x112), MIRROR
  // addressing over u = 0..2, MODULATE with the lit colour, alpha disabled.
  Dev().SetRenderState(D3DRS_LIGHTING, 1);
  D3DMATERIAL8 m;
  m.diffuse = m.ambient = ColourValue{1, 1, 1, 1};
  Dev().SetMaterial(m);
  D3DLIGHT8 l;
  l.type = D3DLIGHT_DIRECTIONAL;
  l.diffuse = ColourValue{1, 1, 1, 0};
  l.direction = Vector3f{0, 0, 1};
  Dev().SetLight(0, l);
  Dev().LightEnable(0, true);
  Dev().SetTexture(0, skin.get());
  Dev().SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
  Dev().SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR);
  Dev().SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  Dev().SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Dev().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  const V112 mesh[4] = {{-10, 0, 10, 0, 0, -1, 0, 0},
                        {10, 0, 10, 0, 0, -1, 2, 0},
                        {-10, -10, 10, 0, 0, -1, 0, 1},
                        {10, -10, 10, 0, 0, -1, 2, 1}};
  Dev().SetVertexShader(kFvf112);
  Dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, mesh, sizeof(V112));
  Show();
  Save("sprite_mesh");
  EXPECT_COLOUR(Pixel(4, 16), 0xFF000000u);   // alpha 0: rejected
  EXPECT_COLOUR(Pixel(20, 16), 0xFF000000u);  // alpha 4: rejected
  EXPECT_COLOUR(Pixel(36, 16), 0xFF808080u);  // alpha 8: passes (ONE / ONE over black)
  EXPECT_COLOUR(Pixel(52, 16), 0xFF808080u);
  // Mirror over u = 0..2 with two texels: red blue | blue red.
  EXPECT_COLOUR(Pixel(4, 48), 0xFFFF0000u);
  EXPECT_COLOUR(Pixel(28, 48), 0xFF0000FFu);
  EXPECT_COLOUR(Pixel(36, 48), 0xFF0000FFu);
  EXPECT_COLOUR(Pixel(60, 48), 0xFFFF0000u);
}

}  // namespace
}  // namespace testing
}  // namespace kv
