// Lighting traps on the OpenGL device: what a lit draw shows on screen when the
// format lacks a normal or a diffuse colour, which lights shine, range and
// spot cones, global ambient and specular highlights.
#include <gtest/gtest.h>

#include "platform/gl/support/gl_scene.h"

namespace kv {
namespace testing {
namespace {

constexpr std::uint32_t kBlack = 0xFF000000u;

class LitScene : public GlScene {
 protected:
  void SetUp() override {
    GlScene::SetUp();
    if (IsSkipped()) return;
    PerspectiveCamera();
    Dev().SetRenderState(D3DRS_LIGHTING, 1);
  }
  // A square facing the camera (normal -z) of half size h centred at (x, y, 10).
  void MeshSquare(float x, float y, float h) {
    const V112 v[4] = {{x - h, y + h, 10, 0, 0, -1, 0, 0},
                       {x + h, y + h, 10, 0, 0, -1, 0, 0},
                       {x - h, y - h, 10, 0, 0, -1, 0, 0},
                       {x + h, y - h, 10, 0, 0, -1, 0, 0}};
    Dev().SetVertexShader(kFvf112);
    Dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V112));
  }
  void ColouredSquare(float x, float y, float h, std::uint32_t colour) {
    const V142 v[4] = {{x - h, y + h, 10, colour, 0, 0},
                       {x + h, y + h, 10, colour, 0, 0},
                       {x - h, y - h, 10, colour, 0, 0},
                       {x + h, y - h, 10, colour, 0, 0}};
    Dev().SetVertexShader(kFvf142);
    Dev().DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V142));
  }
  void Material(ColourValue diffuse, ColourValue ambient, ColourValue emissive = {}) {
    D3DMATERIAL8 m;
    m.diffuse = diffuse;
    m.ambient = ambient;
    m.emissive = emissive;
    Dev().SetMaterial(m);
  }
  void Light(std::uint32_t index, const D3DLIGHT8& l, bool on = true) {
    Dev().SetLight(index, l);
    Dev().LightEnable(index, on);
  }
  static D3DLIGHT8 Straight(ColourValue diffuse) {
    D3DLIGHT8 l;
    l.type = D3DLIGHT_DIRECTIONAL;
    l.direction = Vector3f{0, 0, 1};
    l.diffuse = diffuse;
    return l;
  }
};

// Screen position of world (x, y) at z = 10 with the fixture's camera.
int Sx(float x) {
  return int(32 + x / 10 * 32);
}
int Sy(float y) {
  return int(32 - y / 10 * 32);
}

TEST_F(LitScene, FormatsWithoutNormalOrDiffuseLightAsThePlatformDoes) {
  Begin();
  Light(0, Straight({1, 1, 1, 0}));
  Dev().SetRenderState(D3DRS_AMBIENT, 0xFF808080u);
  Material({0, 1, 0, 1}, {0.5f, 0.5f, 0.5f, 1}, {0, 0, 0.25f, 0});
  // No normal (0x142): the red vertex colour would be the diffuse colour, but a
  // zero normal gets no diffuse light: ambient grey plus emissive blue.
  ColouredSquare(-5, 5, 3, 0xFFFF0000u);
  // No diffuse colour (0x112): the diffuse source asks for the vertex colour
  // and gets the material's green instead (plus the same ambient and emissive).
  MeshSquare(5, 5, 3);
  Show();
  Save("lit_formats");
  EXPECT_COLOUR(Pixel(Sx(-5), Sy(5)), 0xFF404080u);
  EXPECT_COLOUR(Pixel(Sx(5), Sy(5)), 0xFF40FF80u);  // emissive blue too
}

TEST_F(LitScene, OnlyEnabledLightsShine) {
  Begin();
  Material({1, 1, 1, 1}, {0, 0, 0, 1});
  Light(0, Straight({1, 0, 0, 0}));
  Light(1, Straight({0, 1, 0, 0}));
  Light(2, Straight({0, 0, 1, 0}), false);  // set but never enabled
  Dev().LightEnable(0, false);              // enabled, then switched off
  MeshSquare(0, 0, 6);
  Show();
  EXPECT_COLOUR(Pixel(32, 32), 0xFF00FF00u);
}

TEST_F(LitScene, PointLightRangeIsAHardCutOff) {
  Begin();
  Material({1, 1, 1, 1}, {1, 1, 1, 1});
  D3DLIGHT8 l;
  l.type = D3DLIGHT_POINT;
  l.diffuse = ColourValue{1, 1, 1, 0};
  l.ambient = ColourValue{0.2f, 0.2f, 0.2f, 0};
  l.position = Vector3f{0, 0, 0};
  l.attenuation0 = 2;
  l.range = 20;
  Light(0, l);
  MeshSquare(-3, 0, 1);
  l.range = 5;  // the square is about 10 away: nothing arrives, not even ambient
  Light(0, l);
  MeshSquare(3, 0, 1);
  Show();
  // Diffuse 10/d / 2 with d about 10.5, plus ambient 0.2 / 2.
  EXPECT_COLOUR_TOL(Pixel(Sx(-3), Sy(0)), 0xFF939393u, 6);
  EXPECT_COLOUR(Pixel(Sx(3), Sy(0)), kBlack);
}

TEST_F(LitScene, SpotLightsLightInsideTheirCone) {
  Begin();
  Material({1, 1, 1, 1}, {0, 0, 0, 1});
  D3DLIGHT8 l;
  l.type = D3DLIGHT_SPOT;
  l.diffuse = ColourValue{1, 1, 1, 0};
  l.position = Vector3f{-5, 0, 0};
  l.direction = Vector3f{0, 0, 1};
  l.attenuation0 = 1;
  l.range = 100;
  l.theta = 0.5f;
  l.phi = 0.6f;
  Light(0, l);
  MeshSquare(-5, 0, 1);  // on the spot's axis
  MeshSquare(5, 0, 1);   // 45 degrees off it
  Show();
  EXPECT_GT(Pixel(Sx(-5), Sy(0)) & 0xFF, 0xF0u);
  EXPECT_COLOUR(Pixel(Sx(5), Sy(0)), kBlack);
}

TEST_F(LitScene, SpecularIsAddedOnlyWhenEnabled) {
  Begin();
  D3DMATERIAL8 m;
  m.diffuse = ColourValue{0, 0, 0.5f, 1};
  m.specular = ColourValue{1, 1, 1, 1};
  m.power = 4;
  Dev().SetMaterial(m);
  D3DLIGHT8 l = Straight({1, 1, 1, 0});
  l.specular = ColourValue{1, 1, 1, 0};
  Light(0, l);
  MeshSquare(-5, 0, 2);
  Dev().SetRenderState(D3DRS_SPECULARENABLE, 1);
  MeshSquare(5, 0, 2);
  Show();
  Save("specular");
  EXPECT_COLOUR(Pixel(Sx(-5), Sy(0)), 0xFF000080u);
  // The highlight is added after texturing: white-ish over the blue.
  const std::uint32_t lit = Pixel(Sx(5), Sy(0));
  EXPECT_GT((lit >> 16) & 0xFF, 0x80u);
  EXPECT_GT(lit & 0xFF, 0xF0u);
}

TEST_F(LitScene, ModelDrawStatesModulateTheTextureWithTheVertexGrey) {
  // The skinned model draw: unlit 0x142 grey vertices, MODULATE with the texture.
  auto texture = MakeTexture(4, 4, 1, D3DFMT_X8R8G8B8, [](int, int, int) { return 0xFFFF8040u; });
  Begin();
  Dev().SetRenderState(D3DRS_LIGHTING, 0);
  Dev().SetTexture(0, texture.get());
  Dev().SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
  Dev().SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
  Dev().SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  Dev().SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  Dev().SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  Dev().SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
  ColouredSquare(0, 0, 6, 0xFF808080u);
  Show();
  EXPECT_COLOUR(Pixel(32, 32), 0xFF804020u);
}

}  // namespace
}  // namespace testing
}  // namespace kv
