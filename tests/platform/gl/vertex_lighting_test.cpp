// The platform's lighting equations as the OpenGL device evaluates them, one
// vertex at a time (no display needed).
#include "platform/gl/vertex_lighting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/recording_device.h"

namespace kv {
namespace {

struct Xyz {  // D3DFVF_XYZ
  float x, y, z;
};
struct XyzNormal {  // D3DFVF_XYZ | D3DFVF_NORMAL
  float x, y, z, nx, ny, nz;
};
struct XyzNormalDiffuse {  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE
  float x, y, z, nx, ny, nz;
  std::uint32_t colour;
};

D3DLIGHT8 Directional(float dx, float dy, float dz, ColourValue diffuse = {1, 1, 1, 0}) {
  D3DLIGHT8 l;
  l.type = D3DLIGHT_DIRECTIONAL;
  l.direction = Vector3f{dx, dy, dz};
  l.diffuse = diffuse;
  return l;
}

D3DLIGHT8 Point(float x, float y, float z, float range, float a0, float a1, float a2) {
  D3DLIGHT8 l;
  l.type = D3DLIGHT_POINT;
  l.position = Vector3f{x, y, z};
  l.diffuse = ColourValue{1, 1, 1, 0};
  l.range = range;
  l.attenuation0 = a0;
  l.attenuation1 = a1;
  l.attenuation2 = a2;
  return l;
}

class Lighting : public ::testing::Test {
 protected:
  Lighting() {
    D3DMATERIAL8 m;
    m.diffuse = ColourValue{1, 1, 1, 1};
    m.ambient = ColourValue{1, 1, 1, 1};
    device.SetMaterial(m);
  }
  template <typename V>
  Rgba Light(const V& vertex, std::uint32_t fvf, Rgba* specular = nullptr) {
    VertexLighting lighting;
    lighting.Prepare(device.State(), LayoutOf(fvf));
    Rgba d, s;
    lighting.Light(reinterpret_cast<const std::uint8_t*>(&vertex), &d, &s);
    if (specular) *specular = s;
    return d;
  }
  void AddLight(std::uint32_t index, const D3DLIGHT8& l) {
    device.SetLight(index, l);
    device.LightEnable(index, true);
  }
  RecordingDevice device;
};

constexpr std::uint32_t kXyzNormal = D3DFVF_XYZ | D3DFVF_NORMAL;

TEST_F(Lighting, DiffuseFollowsTheCosineToTheLight) {
  AddLight(0, Directional(0, 0, 1));  // shines along +z onto a face looking at -z
  EXPECT_NEAR(Light(XyzNormal{0, 0, 10, 0, 0, -1}, kXyzNormal).g, 1.0f, 1e-5);
  const float s = std::sqrt(0.5f);
  EXPECT_NEAR(Light(XyzNormal{0, 0, 10, 0, -s, -s}, kXyzNormal).g, s, 1e-5);
  EXPECT_EQ(Light(XyzNormal{0, 0, 10, 0, 0, 1}, kXyzNormal).g, 0.0f);  // facing away
}

TEST_F(Lighting, AVertexWithoutNormalKeepsOnlyAmbientAndEmissive) {
  D3DLIGHT8 l = Directional(0, 0, 1);
  l.ambient = ColourValue{0.2f, 0, 0, 0};  // a light's ambient still arrives
  AddLight(0, l);
  D3DMATERIAL8 m;
  m.diffuse = ColourValue{1, 1, 1, 1};
  m.ambient = ColourValue{0.5f, 0.5f, 0.5f, 1};
  m.emissive = ColourValue{0, 0, 0.25f, 0};
  device.SetMaterial(m);
  device.SetRenderState(D3DRS_AMBIENT, 0xFF808080u);
  const Rgba c = Light(Xyz{0, 0, 10}, D3DFVF_XYZ);
  EXPECT_NEAR(c.r, 0.5f * (128.0f / 255 + 0.2f), 1e-5);
  EXPECT_NEAR(c.g, 0.5f * 128 / 255, 1e-5);
  EXPECT_NEAR(c.b, 0.5f * 128 / 255 + 0.25f, 1e-5);
  // The same under a point light in range: its ambient counts, attenuated.
  device.LightEnable(0, false);
  D3DLIGHT8 p = Point(0, 0, 0, 100, 2, 0, 0);
  p.ambient = ColourValue{0.2f, 0, 0, 0};
  AddLight(1, p);
  EXPECT_NEAR(Light(Xyz{0, 0, 10}, D3DFVF_XYZ).r, 0.5f * (128.0f / 255 + 0.1f), 1e-5);
}

TEST_F(Lighting, MaterialSourcesTakeTheVertexColourOnlyWhenItHasOne) {
  AddLight(0, Directional(0, 0, 1));
  D3DMATERIAL8 m;
  m.diffuse = ColourValue{0, 1, 0, 0.5f};
  device.SetMaterial(m);
  // Diffuse from COLOR1 (the default): the vertex's red...
  const Rgba fromVertex =
      Light(XyzNormalDiffuse{0, 0, 10, 0, 0, -1, 0xFFFF0000u}, kXyzNormal | D3DFVF_DIFFUSE);
  EXPECT_NEAR(fromVertex.r, 1.0f, 1e-5);
  EXPECT_NEAR(fromVertex.g, 0.0f, 1e-5);
  EXPECT_NEAR(fromVertex.a, 1.0f, 1e-5);
  // ...a vertex without a colour takes the material's green and alpha...
  const Rgba fromMaterial = Light(XyzNormal{0, 0, 10, 0, 0, -1}, kXyzNormal);
  EXPECT_NEAR(fromMaterial.g, 1.0f, 1e-5);
  EXPECT_NEAR(fromMaterial.a, 0.5f, 1e-5);
  // ...and so does every vertex while colour-vertex is off.
  device.SetRenderState(D3DRS_COLORVERTEX, 0);
  const Rgba off =
      Light(XyzNormalDiffuse{0, 0, 10, 0, 0, -1, 0xFFFF0000u}, kXyzNormal | D3DFVF_DIFFUSE);
  EXPECT_NEAR(off.r, 0.0f, 1e-5);
  EXPECT_NEAR(off.g, 1.0f, 1e-5);
  // The ambient source COLOR1 scales the global ambient by the vertex colour.
  device.SetRenderState(D3DRS_COLORVERTEX, 1);
  device.SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_COLOR1);
  device.SetRenderState(D3DRS_AMBIENT, 0xFF404040u);
  const Rgba ambient =
      Light(XyzNormalDiffuse{0, 0, 10, 0, 0, 1, 0xFF0000FFu}, kXyzNormal | D3DFVF_DIFFUSE);
  EXPECT_NEAR(ambient.b, 64.0f / 255, 1e-5);
  EXPECT_NEAR(ambient.r, 0.0f, 1e-5);
}

TEST_F(Lighting, OnlyEnabledLightsShineAndAtMostEight) {
  AddLight(0, Directional(0, 0, 1, ColourValue{1, 0, 0, 0}));
  AddLight(1, Directional(0, 0, 1, ColourValue{0, 1, 0, 0}));
  device.LightEnable(0, false);
  device.SetLight(2, Directional(0, 0, 1, ColourValue{0, 0, 1, 0}));  // set, never enabled
  const Rgba c = Light(XyzNormal{0, 0, 10, 0, 0, -1}, kXyzNormal);
  EXPECT_EQ(c.r, 0.0f);
  EXPECT_NEAR(c.g, 1.0f, 1e-5);
  EXPECT_EQ(c.b, 0.0f);
  // Nine dim lights: the ninth is beyond the platform's limit.
  for (std::uint32_t i = 0; i < 9; ++i) AddLight(10 + i, Directional(0, 0, 1, {0, 0, 0.1f, 0}));
  EXPECT_NEAR(Light(XyzNormal{0, 0, 10, 0, 0, -1}, kXyzNormal).b, 0.7f, 1e-5);
}

TEST_F(Lighting, PointLightsAttenuateAndStopAtTheirRange) {
  D3DLIGHT8 l = Point(0, 0, 0, 20, 1, 0.1f, 0.01f);
  l.ambient = ColourValue{0.5f, 0.5f, 0.5f, 0};
  AddLight(0, l);
  // d = 10: 1 / (1 + 1 + 1) on both the diffuse and the light's ambient.
  const Rgba near = Light(XyzNormal{0, 0, 10, 0, 0, -1}, kXyzNormal);
  EXPECT_NEAR(near.g, (1.0f + 0.5f) / 3, 1e-5);
  // Beyond the range nothing of the light arrives, not even its ambient.
  l.range = 9.5f;
  device.SetLight(0, l);
  EXPECT_EQ(Light(XyzNormal{0, 0, 10, 0, 0, -1}, kXyzNormal).g, 0.0f);
  // All attenuation terms zero (the platform refuses such lights): unattenuated.
  AddLight(0, Point(0, 0, 0, 20, 0, 0, 0));
  EXPECT_NEAR(Light(XyzNormal{0, 0, 10, 0, 0, -1}, kXyzNormal).g, 1.0f, 1e-5);
}

TEST_F(Lighting, SpotLightsHaveAnInnerConeAnOuterConeAndAFalloff) {
  D3DLIGHT8 l = Point(0, 0, 0, 100, 1, 0, 0);
  l.type = D3DLIGHT_SPOT;
  l.direction = Vector3f{0, 0, 1};
  l.theta = 0.4f;  // inner cone: 0.2 rad either side
  l.phi = 1.2f;    // outer cone: 0.6 rad either side
  l.falloff = 1;
  AddLight(0, l);
  auto at = [&](float angle) {
    // A vertex at that angle off the axis, its normal facing the light.
    const float x = 10 * std::sin(angle), z = 10 * std::cos(angle);
    return Light(XyzNormal{x, 0, z, -std::sin(angle), 0, -std::cos(angle)}, kXyzNormal).g;
  };
  EXPECT_NEAR(at(0.1f), 1.0f, 1e-4);
  EXPECT_EQ(at(0.7f), 0.0f);
  const float expected = (std::cos(0.4f) - std::cos(0.6f)) / (std::cos(0.2f) - std::cos(0.6f));
  EXPECT_NEAR(at(0.4f), expected, 1e-3);
}

TEST_F(Lighting, SpecularNeedsItsStateAndFollowsTheViewer) {
  D3DMATERIAL8 m;
  m.specular = ColourValue{1, 1, 1, 1};
  m.power = 50;
  device.SetMaterial(m);
  D3DLIGHT8 l = Directional(0, 0, 1);
  l.specular = ColourValue{1, 1, 1, 0};
  AddLight(0, l);
  const XyzNormal offAxis{5, 0, 10, 0, 0, -1};
  Rgba highlight;
  Light(offAxis, kXyzNormal, &highlight);
  EXPECT_EQ(highlight.r, 0.0f);  // off by default
  device.SetRenderState(D3DRS_SPECULARENABLE, 1);
  Light(offAxis, kXyzNormal, &highlight);
  // Local viewer (the default): the half vector of the eye direction and the light.
  const float ex = -5 / std::sqrt(125.0f), ez = -10 / std::sqrt(125.0f);
  const float hz = (ez - 1) / std::sqrt(ex * ex + (ez - 1) * (ez - 1));
  EXPECT_NEAR(highlight.r, std::pow(-hz, 50.0f), 1e-3);
  // A distant viewer sees the highlight straight on.
  device.SetRenderState(D3DRS_LOCALVIEWER, 0);
  Light(offAxis, kXyzNormal, &highlight);
  EXPECT_NEAR(highlight.r, 1.0f, 1e-5);
}

TEST_F(Lighting, NormalsFollowTheWorldAndViewTransforms) {
  AddLight(0, Directional(0, 0, 1));
  // A world turn of 90 degrees about y takes the normal (1, 0, 0) to (0, 0, -1).
  Matrix turn;
  turn.m[0][0] = 0;
  turn.m[0][2] = -1;
  turn.m[2][0] = 1;
  turn.m[2][2] = 0;
  device.SetTransform(D3DTS_WORLD, turn);
  EXPECT_NEAR(Light(XyzNormal{0, 0, 0, 1, 0, 0}, kXyzNormal).g, 1.0f, 1e-5);
  // The light is given in world space; the same turn as the view keeps it aligned.
  device.SetTransform(D3DTS_VIEW, turn);
  EXPECT_NEAR(Light(XyzNormal{0, 0, 0, 1, 0, 0}, kXyzNormal).g, 1.0f, 1e-5);
}

// The short roads (no normal; directional lights only) give the full equations' bits,
// including for colours that come back after others took their remembered slot.
TEST_F(Lighting, ShortRoadsGiveTheBitsOfTheFullEquations) {
  struct Vertex {  // D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE
    float x, y, z, nx, ny, nz;
    std::uint32_t colour;
  };
  struct Plain {  // D3DFVF_XYZ | D3DFVF_DIFFUSE
    float x, y, z;
    std::uint32_t colour;
  };
  D3DLIGHT8 sun = Directional(-0.8f, -0.4f, 0.37f, ColourValue{1, 0.78f, 0.52f, 0});
  sun.ambient = ColourValue{0.05f, 0.02f, 0, 0};
  AddLight(0, sun);
  AddLight(1, Directional(0.6f, -0.3f, 0.7f, ColourValue{0.24f, 0.4f, 0.78f, 0}));
  D3DMATERIAL8 m;
  m.diffuse = ColourValue{0.9f, 0.8f, 0.7f, 0.6f};
  m.ambient = ColourValue{0.3f, 0.4f, 0.5f, 1};
  m.emissive = ColourValue{0.01f, 0.02f, 0.03f, 0};
  device.SetMaterial(m);
  device.SetRenderState(D3DRS_AMBIENT, 0xFFF8F0E2u);
  Matrix world;
  world.m[0][0] = 0.8f;
  world.m[0][1] = 0.6f;
  world.m[1][0] = -0.6f;
  world.m[1][1] = 0.8f;
  world.m[2][2] = 1.5f;
  world.m[3][0] = 40;
  device.SetTransform(D3DTS_WORLD, world);

  std::uint32_t seed = 12345;
  const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  const auto unit = [&next] { return float(next() >> 8) / float(1 << 24) * 2 - 1; };
  std::vector<Vertex> lit(400);
  std::vector<Plain> plain(400);
  for (std::size_t i = 0; i < lit.size(); ++i) {
    const std::uint32_t grey = (i * 37) % 300 & 0xFF;  // greys that come back
    const std::uint32_t colour = i % 3 ? 0xFF000000u | grey * 0x010101u : next();
    lit[i] = {unit() * 100, unit() * 100, unit() * 100, unit(), unit(), unit(), colour};
    plain[i] = {lit[i].x, lit[i].y, lit[i].z, colour};
  }
  struct Case {
    const char* name;
    bool normals, normalize, colourVertex;
    std::uint32_t ambientSource;
  };
  const Case cases[] = {
      {"model greys (no normal)", false, false, true, D3DMCS_COLOR1},
      {"no normal, material colours", false, false, false, D3DMCS_COLOR1},
      {"no normal, ambient from the material", false, false, true, D3DMCS_MATERIAL},
      {"mesh with normals", true, false, true, D3DMCS_COLOR1},
      {"mesh, normals normalized", true, true, true, D3DMCS_COLOR1},
      {"mesh, material colours", true, true, false, D3DMCS_MATERIAL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    device.SetRenderState(D3DRS_NORMALIZENORMALS, c.normalize);
    device.SetRenderState(D3DRS_COLORVERTEX, c.colourVertex);
    device.SetRenderState(D3DRS_AMBIENTMATERIALSOURCE, c.ambientSource);
    const std::uint32_t fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | (c.normals ? D3DFVF_NORMAL : 0);
    VertexLighting lighting;
    lighting.Prepare(device.State(), LayoutOf(fvf));
    for (int pass = 0; pass < 2; ++pass) {
      for (std::size_t i = 0; i < lit.size(); ++i) {
        const auto* v = c.normals ? reinterpret_cast<const std::uint8_t*>(&lit[i])
                                  : reinterpret_cast<const std::uint8_t*>(&plain[i]);
        Rgba d1, s1, d2, s2;
        lighting.Light(v, &d1, &s1);
        lighting.LightInFull(v, &d2, &s2);
        ASSERT_EQ(std::memcmp(&d1, &d2, sizeof d1), 0) << "vertex " << i;
        ASSERT_EQ(std::memcmp(&s1, &s2, sizeof s1), 0) << "vertex " << i;
      }
    }
  }
}

}  // namespace
}  // namespace kv
