// Texture-stage traps of the OpenGL device: the combiner operations, a stage
// without a texture, sampler state that belongs to the stage, address modes,
// mip filters, texture updates and formats without alpha.
#include <gtest/gtest.h>

#include "platform/gl/support/gl_scene.h"

namespace kv {
namespace testing {
namespace {

constexpr std::uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu;
constexpr std::uint32_t kBlack = 0xFF000000u;

using Stages = GlScene;

// Texture T = (0x40, 0x80, 0xC0), alpha 0x80; diffuse D = (0x80, 0x80, 0x40), alpha 0xFF.
struct OpCase {
  const char* name;
  std::uint32_t op, arg1, arg2;
  std::uint32_t expected;
};

class ColourOps : public GlScene, public ::testing::WithParamInterface<OpCase> {};

TEST_P(ColourOps, StageZeroCombinesItsArguments) {
  const OpCase c = GetParam();
  auto texture = MakeTexture(4, 4, 1, D3DFMT_A8R8G8B8, [](int, int, int) { return 0x804080C0u; });
  Begin();
  Dev().SetTexture(0, texture.get());
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, c.op);
  Dev().SetTextureStageState(0, D3DTSS_COLORARG1, c.arg1);
  Dev().SetTextureStageState(0, D3DTSS_COLORARG2, c.arg2);
  Dev().SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF336699u);
  ScreenRect(0, 0, 64, 64, 0.5f, 0xFF808040u);
  Show();
  EXPECT_COLOUR(Pixel(32, 32), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Ops, ColourOps,
    ::testing::Values(
        OpCase{"modulate", D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF204030u},
        OpCase{"modulate2x", D3DTOP_MODULATE2X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF408060u},
        OpCase{"modulate4x_clamps", D3DTOP_MODULATE4X, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF80FFC0u},
        OpCase{"add_clamps", D3DTOP_ADD, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFFC0FFFFu},
        OpCase{"selectarg1", D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF4080C0u},
        OpCase{"selectarg2", D3DTOP_SELECTARG2, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF808040u},
        OpCase{"current_is_diffuse_at_stage_0", D3DTOP_SELECTARG1, D3DTA_CURRENT, D3DTA_TEXTURE,
               0xFF808040u},
        OpCase{"tfactor", D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TEXTURE, 0xFF336699u},
        OpCase{"disable_shows_diffuse", D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0xFF808040u}),
    [](const ::testing::TestParamInfo<OpCase>& info) { return std::string(info.param.name); });

TEST_F(Stages, AlphaOpsShowThroughBlending) {
  // Blend SRCALPHA / ZERO: the pixel is the colour scaled by the stage's alpha.
  auto texture = MakeTexture(4, 4, 1, D3DFMT_A8R8G8B8, [](int, int, int) { return 0x80FFFFFFu; });
  Begin();
  Dev().SetTexture(0, texture.get());
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  Dev().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ZERO);
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);  // the diffuse colour
  // Default alpha op: SELECTARG1 of the texture: 0x80.
  ScreenRect(0, 0, 16, 64, 0.5f, 0x40FFFFFFu);
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);  // 0x80 x 0x40 = 0x20
  ScreenRect(16, 0, 32, 64, 0.5f, 0x40FFFFFFu);
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE2X);  // 0x40
  ScreenRect(32, 0, 48, 64, 0.5f, 0x40FFFFFFu);
  // Disabled alpha under an enabled colour op: the diffuse alpha passes.
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  ScreenRect(48, 0, 64, 64, 0.5f, 0x40FFFFFFu);
  Show();
  EXPECT_COLOUR(Pixel(8, 32), 0xFF808080u);
  EXPECT_COLOUR(Pixel(24, 32), 0xFF202020u);
  EXPECT_COLOUR(Pixel(40, 32), 0xFF404040u);
  EXPECT_COLOUR(Pixel(56, 32), 0xFF404040u);
}

TEST_F(Stages, AStageWithoutTextureReadsAsOpaqueWhite) {
  Begin();
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  Dev().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  // The untextured text and overlay draws: MODULATE of texture and diffuse.
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  ScreenRect(0, 0, 32, 64, 0.5f, 0xFF3366CCu);
  // The model draw's SELECTARG1 of the texture alpha: opaque.
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  ScreenRect(32, 0, 64, 64, 0.5f, 0x00CC6633u);
  Show();
  EXPECT_COLOUR(Pixel(16, 32), 0xFF3366CCu);
  EXPECT_COLOUR(Pixel(48, 32), 0xFFCC6633u);
}

TEST_F(Stages, SecondStageAndProcessingStopsAtTheFirstDisabledStage) {
  auto red = MakeTexture(2, 2, 1, D3DFMT_X8R8G8B8, [](int, int, int) { return kRed; });
  auto half = MakeTexture(2, 2, 1, D3DFMT_X8R8G8B8, [](int, int, int) { return 0xFF808080u; });
  Begin();
  Dev().SetTexture(0, red.get());
  Dev().SetTexture(1, half.get());
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Dev().SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Dev().SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Dev().SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
  ScreenRect(0, 0, 32, 64, 0.5f, kBlue);
  // Stage 1 disabled: stage 2 is not looked at even though it is set up.
  Dev().SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  Dev().SetTexture(2, half.get());
  Dev().SetTextureStageState(2, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Dev().SetTextureStageState(2, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Dev().SetTextureStageState(2, D3DTSS_COLORARG2, D3DTA_CURRENT);
  ScreenRect(32, 0, 64, 64, 0.5f, kBlue);
  Show();
  EXPECT_COLOUR(Pixel(16, 32), 0xFF800000u);
  EXPECT_COLOUR(Pixel(48, 32), kRed);
}

// A 2 x 1 texture (red | blue) drawn across 32 pixels.
TEST_F(Stages, FiltersBelongToTheStageNotTheTexture) {
  auto texture =
      MakeTexture(2, 1, 1, D3DFMT_X8R8G8B8, [](int x, int, int) { return x == 0 ? kRed : kBlue; });
  Begin();
  Dev().SetTexture(0, texture.get());
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Dev().SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  Dev().SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  ScreenRect(0, 0, 64, 32, 0.5f, kBlack);
  Dev().SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  ScreenRect(0, 32, 64, 64, 0.5f, kBlack);
  Show();
  Save("filters");
  // Point: hard halves. Linear: a blend at the middle.
  EXPECT_COLOUR(Pixel(31, 16), kRed);
  EXPECT_COLOUR(Pixel(32, 16), kBlue);
  EXPECT_COLOUR_TOL(Pixel(32, 48), 0xFF800080u, 8);
  EXPECT_COLOUR(Pixel(2, 48), kRed);
}

struct AddressCase {
  std::uint32_t mode;
  std::uint32_t secondHalfStart, secondHalfEnd;  // colours at pixels 34 and 62
};

class Addressing : public GlScene, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(Addressing, ModesRepeatMirrorOrClamp) {
  const AddressCase c = GetParam();
  // Four texels: red, green, blue, black; u runs 0..2 across the frame.
  const std::uint32_t texels[4] = {kRed, kGreen, kBlue, kBlack};
  auto texture = MakeTexture(4, 1, 1, D3DFMT_X8R8G8B8, [&](int x, int, int) { return texels[x]; });
  Begin();
  Dev().SetTexture(0, texture.get());
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Dev().SetTextureStageState(0, D3DTSS_ADDRESSU, c.mode);
  ScreenRect(0, 0, 64, 64, 0.5f, kBlack, 0, 0, 2, 1);
  Show();
  EXPECT_COLOUR(Pixel(2, 32), kRed);
  EXPECT_COLOUR(Pixel(34, 32), c.secondHalfStart);
  EXPECT_COLOUR(Pixel(62, 32), c.secondHalfEnd);
}

INSTANTIATE_TEST_SUITE_P(Modes, Addressing,
                         ::testing::Values(AddressCase{D3DTADDRESS_WRAP, kRed, kBlack},
                                           AddressCase{D3DTADDRESS_MIRROR, kBlack, kRed},
                                           AddressCase{D3DTADDRESS_CLAMP, kBlack, kBlack}));

TEST_F(Stages, AddressModeOfTheStageAppliesToEveryTextureBound) {
  // Two textures in a row under one stage setting: both clamp.
  auto a = MakeTexture(2, 1, 1, D3DFMT_X8R8G8B8, [](int x, int, int) { return x ? kBlue : kRed; });
  auto b = MakeTexture(2, 1, 1, D3DFMT_X8R8G8B8, [](int x, int, int) { return x ? kRed : kGreen; });
  Begin();
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Dev().SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_WRAP);
  Dev().SetTexture(0, a.get());
  ScreenRect(0, 0, 64, 16, 0.5f, kBlack, 0, 0, 2, 1);  // wraps: red blue red blue
  Dev().SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
  ScreenRect(0, 16, 64, 32, 0.5f, kBlack, 0, 0, 2, 1);  // the same texture clamps now
  Dev().SetTexture(0, b.get());
  ScreenRect(0, 32, 64, 48, 0.5f, kBlack, 0, 0, 2, 1);  // so does the next one
  Show();
  EXPECT_COLOUR(Pixel(40, 8), kRed);
  EXPECT_COLOUR(Pixel(40, 24), kBlue);
  EXPECT_COLOUR(Pixel(56, 24), kBlue);
  EXPECT_COLOUR(Pixel(40, 40), kRed);
  EXPECT_COLOUR(Pixel(56, 40), kRed);
}

TEST_F(Stages, MipFilterOfTheStageChoosesTheLevels) {
  // Level 0 (16 x 16) red, level 1 green, level 2 and below blue; drawn at 8 x 8 pixels.
  auto texture = MakeTexture(16, 16, 0, D3DFMT_X8R8G8B8, [](int, int, int level) {
    return level == 0 ? kRed : (level == 1 ? kGreen : kBlue);
  });
  ASSERT_EQ(texture->LevelCount(), 5u);
  Begin();
  Dev().SetTexture(0, texture.get());
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Dev().SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  Dev().SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
  ScreenRect(0, 0, 8, 8, 0.5f, kBlack);
  Dev().SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_POINT);
  ScreenRect(16, 0, 24, 8, 0.5f, kBlack);
  Show();
  EXPECT_COLOUR(Pixel(4, 4), kRed);
  EXPECT_COLOUR(Pixel(20, 4), kGreen);
}

TEST_F(Stages, ChangedTexelsAreUploadedAgain) {
  auto texture = MakeTexture(2, 2, 1, D3DFMT_X8R8G8B8, [](int, int, int) { return kRed; });
  Begin();
  Dev().SetTexture(0, texture.get());
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  ScreenRect(0, 0, 32, 64, 0.5f, kBlack);
  D3DLOCKED_RECT r;
  ASSERT_EQ(texture->LockRect(0, &r), S_OK);
  for (int i = 0; i < 4; ++i) static_cast<std::uint32_t*>(r.bits)[i] = kGreen;
  texture->UnlockRect(0);
  ScreenRect(32, 0, 64, 64, 0.5f, kBlack);
  Show();
  EXPECT_COLOUR(Pixel(16, 32), kRed);
  EXPECT_COLOUR(Pixel(48, 32), kGreen);
}

TEST_F(Stages, FormatsWithoutAlphaReadAlphaAsOpaque) {
  // Top bytes are 0 in memory; only the format with alpha honours them.
  auto noAlpha = MakeTexture(2, 2, 1, D3DFMT_X8R8G8B8, [](int, int, int) { return 0x00FF0000u; });
  auto withAlpha = MakeTexture(2, 2, 1, D3DFMT_A8R8G8B8, [](int, int, int) { return 0x00FF0000u; });
  Begin(0xFF0000FFu);
  Dev().SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
  Dev().SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  Dev().SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  Dev().SetTexture(0, noAlpha.get());
  ScreenRect(0, 0, 32, 64, 0.5f, kBlack);
  Dev().SetTexture(0, withAlpha.get());
  ScreenRect(32, 0, 64, 64, 0.5f, kBlack);
  Show();
  EXPECT_COLOUR(Pixel(16, 32), kRed);
  EXPECT_COLOUR(Pixel(48, 32), kBlue);
}

TEST_F(Stages, ATextureOutlivingItsDeviceIsHarmless) {
  auto texture = MakeTexture(2, 2, 1, D3DFMT_X8R8G8B8, [](int, int, int) { return kRed; });
  Begin();
  Dev().SetTexture(0, texture.get());
  ScreenRect(0, 0, 8, 8, 0.5f, kBlack);
  Show();
  device_.reset();
  texture.reset();  // must not touch the context that is gone
  SUCCEED();
}

}  // namespace
}  // namespace testing
}  // namespace kv
