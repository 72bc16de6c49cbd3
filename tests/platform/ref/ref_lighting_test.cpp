// Fixed-function lighting of the reference device, checked on flat quads whose
// four vertices get the same light, so the expected colour is exact.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/ref/support/ref_scene.h"

namespace kv {
namespace {

using namespace reftest;

struct V052 {  // XYZ | NORMAL | DIFFUSE
  float x, y, z, nx, ny, nz;
  std::uint32_t colour;
};

// A lit device: identity transforms, the screen quad at z = 0.5 facing -z.
std::unique_ptr<Device> LitDevice() {
  auto d = MakeDevice(8, 8);
  d->SetRenderState(D3DRS_LIGHTING, 1);
  D3DMATERIAL8 m;
  m.diffuse = ColourValue{0.5f, 0.5f, 0.5f, 1};
  d->SetMaterial(m);
  return d;
}

void NormalQuad(Device& d) {
  const V012 v[4] = {{-1, 1, 0.5f, 0, 0, -1},
                     {1, 1, 0.5f, 0, 0, -1},
                     {-1, -1, 0.5f, 0, 0, -1},
                     {1, -1, 0.5f, 0, 0, -1}};
  d.SetVertexShader(kFvf012);
  d.DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V012));
}

std::uint32_t Centre(Device& d) {
  return Rgb(Frame(d)[4 * 8 + 4]);
}

D3DLIGHT8 Directional(float dx, float dy, float dz) {
  D3DLIGHT8 l;
  l.type = D3DLIGHT_DIRECTIONAL;
  l.diffuse = ColourValue{1, 1, 1, 0};
  l.direction = Vector3f{dx, dy, dz};
  return l;
}

TEST(RefLighting, DirectionalLightAndGlobalAmbient) {
  auto d = LitDevice();
  d->SetLight(0, Directional(0, 0, 1));  // shines along +z onto the quad's front
  d->LightEnable(0, true);
  NormalQuad(*d);
  EXPECT_EQ(Centre(*d), 0x808080u);  // 0.5 * N.L of 1

  auto e = LitDevice();
  e->SetLight(0, Directional(0, 0, -1));  // from behind: no diffuse light
  e->LightEnable(0, true);
  e->SetRenderState(D3DRS_AMBIENT, 0x00402010u);
  D3DMATERIAL8 m;
  m.diffuse = ColourValue{0.5f, 0.5f, 0.5f, 1};
  m.ambient = ColourValue{1, 1, 1, 1};
  m.emissive = ColourValue{0, 0, 0.25f, 0};
  e->SetMaterial(m);
  NormalQuad(*e);
  EXPECT_EQ(Centre(*e), 0x402050u);  // ambient (64, 32, 16) plus emissive (0, 0, 64)
}

TEST(RefLighting, MissingNormalLeavesOnlyAmbientAndVertexColourFollowsTheFormat) {
  // No normal: the directional light adds nothing, global ambient times the vertex colour stays.
  auto d = LitDevice();
  d->SetLight(0, Directional(0, 0, 1));
  d->LightEnable(0, true);
  d->SetRenderState(D3DRS_AMBIENT, 0x00808080u);
  d->SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
  const V142 v[4] = {{-1, 1, 0.5f, 0xFFFF8000u, 0, 0},
                     {1, 1, 0.5f, 0xFFFF8000u, 0, 0},
                     {-1, -1, 0.5f, 0xFFFF8000u, 0, 0},
                     {1, -1, 0.5f, 0xFFFF8000u, 0, 0}};
  d->SetVertexShader(kFvf142);
  d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, v, sizeof(V142));
  EXPECT_EQ(Centre(*d), 0x804000u);

  // With a normal and a vertex colour, COLOR1 takes the vertex colour for diffuse.
  auto e = LitDevice();
  e->SetLight(0, Directional(0, 0, 1));
  e->LightEnable(0, true);
  const V052 w[4] = {{-1, 1, 0.5f, 0, 0, -1, 0xFF00FF00u},
                     {1, 1, 0.5f, 0, 0, -1, 0xFF00FF00u},
                     {-1, -1, 0.5f, 0, 0, -1, 0xFF00FF00u},
                     {1, -1, 0.5f, 0, 0, -1, 0xFF00FF00u}};
  e->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE);
  e->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, w, sizeof(V052));
  EXPECT_EQ(Centre(*e), 0x00FF00u);

  // Without a vertex colour, COLOR1 falls back to the material (0.5 grey).
  auto f = LitDevice();
  f->SetLight(0, Directional(0, 0, 1));
  f->LightEnable(0, true);
  ASSERT_EQ(f->State().Rs(D3DRS_DIFFUSEMATERIALSOURCE), D3DMCS_COLOR1);
  NormalQuad(*f);
  EXPECT_EQ(Centre(*f), 0x808080u);
}

TEST(RefLighting, PointLightRangeAndAttenuation) {
  // Light at (0, 0, -0.5): every vertex of the quad at z = 0.5 is sqrt(3) away.
  const float dist = std::sqrt(3.0f), nl = 1.0f / dist;
  struct Case {
    float range, a0, a1;
    float expected;  // of 255, or -1 for black
  } cases[] = {{1.5f, 1, 0, -1},
               {2.0f, 1, 0, 0.5f * nl},
               {2.0f, 0.5f, 0.5f, 0.5f * nl / (0.5f + 0.5f * dist)}};
  for (const Case& c : cases) {
    auto d = LitDevice();
    D3DLIGHT8 l;
    l.type = D3DLIGHT_POINT;
    l.diffuse = ColourValue{1, 1, 1, 0};
    l.ambient = ColourValue{0.2f, 0.2f, 0.2f, 0};  // cut off with the rest beyond the range
    l.position = Vector3f{0, 0, -0.5f};
    l.range = c.range;
    l.attenuation0 = c.a0;
    l.attenuation1 = c.a1;
    d->SetLight(0, l);
    d->LightEnable(0, true);
    D3DMATERIAL8 m;
    m.diffuse = ColourValue{0.5f, 0.5f, 0.5f, 1};
    d->SetMaterial(m);  // no ambient reflectance: the light's ambient shows nothing either way
    NormalQuad(*d);
    const int g = static_cast<int>(Centre(*d) & 255);
    const int want = c.expected < 0 ? 0 : static_cast<int>(c.expected * 255 + 0.5f);
    EXPECT_NEAR(g, want, 1) << "range " << c.range;
  }
}

TEST(RefLighting, SpotConeAndDisabledLights) {
  // Spot at (0, 0, -1.5) pointing +z: vertices at angle acos(2/sqrt(6)) = 35.3 degrees.
  const float rho = 2.0f / std::sqrt(6.0f);
  struct Case {
    float theta, phi, expected;
  } cases[] = {
      {0.5f, 1.0f, 0},           // outside the outer cone
      {1.4f, 1.6f, 0.5f * rho},  // inside the inner cone
      {1.0f, 1.5f, 0.5f * rho * (rho - std::cos(0.75f)) / (std::cos(0.5f) - std::cos(0.75f))}};
  for (const Case& c : cases) {
    auto d = LitDevice();
    D3DLIGHT8 l;
    l.type = D3DLIGHT_SPOT;
    l.diffuse = ColourValue{1, 1, 1, 0};
    l.position = Vector3f{0, 0, -1.5f};
    l.direction = Vector3f{0, 0, 1};
    l.range = 100;
    l.attenuation0 = 1;
    l.theta = c.theta;
    l.phi = c.phi;
    l.falloff = 1;
    d->SetLight(0, l);
    d->LightEnable(0, true);
    // A light that is set but disabled again must not light anything.
    d->SetLight(1, Directional(0, 0, 1));
    d->LightEnable(1, true);
    d->LightEnable(1, false);
    NormalQuad(*d);
    EXPECT_NEAR(static_cast<int>(Centre(*d) & 255), static_cast<int>(c.expected * 255 + 0.5f), 1)
        << "theta " << c.theta;
  }
}

TEST(RefLighting, SpecularAddsWhenEnabled) {
  auto d = LitDevice();
  D3DLIGHT8 l = Directional(0, 0, 1);
  l.specular = ColourValue{1, 1, 1, 0};
  d->SetLight(0, l);
  d->LightEnable(0, true);
  D3DMATERIAL8 m;
  m.diffuse = ColourValue{0.25f, 0.25f, 0.25f, 1};
  m.specular = ColourValue{0.5f, 0.5f, 0.5f, 1};
  m.power = 1;
  d->SetMaterial(m);
  NormalQuad(*d);
  const std::uint32_t without = Centre(*d);
  d->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0, 1, 0);
  d->SetRenderState(D3DRS_SPECULARENABLE, 1);
  NormalQuad(*d);
  const std::uint32_t with = Centre(*d);
  EXPECT_EQ(without, 0x404040u);
  EXPECT_GT(with & 255, 0x40u + 0x60u);  // N.H near 1 at the centre of the view
}

}  // namespace
}  // namespace kv
