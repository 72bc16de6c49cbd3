// Fixed-function lighting: see ref_lighting.h for the equations.
#include "platform/ref/ref_lighting.h"

#include <algorithm>

namespace kv {
namespace ref {

namespace {

// Lights past this count are dropped by PrepareLights without any error.
constexpr std::size_t kMaxActiveLights = 8;

// Splits a colour packed as alpha, red, green, blue from the top byte down into floats from 0 to
// 1. For example 0xFF804000 gives r = 128/255, g = 64/255, b = 0 and a = 1.
ColourValue Unpack(std::uint32_t argb) {
  return ColourValue{((argb >> 16) & 255) / 255.0f, ((argb >> 8) & 255) / 255.0f,
                     (argb & 255) / 255.0f, (argb >> 24) / 255.0f};
}

float Clamp01(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

}  // namespace

// Does the work that is the same for all vertices: lights go into view space and cone angles
// become cosines, so that LightVertex needs neither the view matrix nor a cosine call.
LightSetup PrepareLights(const DeviceState& state) {
  LightSetup s;
  s.globalAmbient = Unpack(state.Rs(D3DRS_AMBIENT));
  s.localViewer = state.Rs(D3DRS_LOCALVIEWER) != 0;
  s.specular = state.Rs(D3DRS_SPECULARENABLE) != 0;
  const Matrix& view = state.view;
  for (const auto& entry : state.lightEnabled) {
    // The limit counts lights already accepted, so disabled entries and enabled indices with no
    // light defined do not use up a place.
    if (!entry.second || s.lights.size() >= kMaxActiveLights) continue;
    auto found = state.lights.find(entry.first);
    if (found == state.lights.end()) continue;
    const D3DLIGHT8& l = found->second;
    LightSetup::Light out;
    out.type = l.type;
    out.diffuse = l.diffuse;
    out.specular = l.specular;
    out.ambient = l.ambient;
    out.position = TransformPoint(Vec3{l.position.x, l.position.y, l.position.z}, view);
    // Directions ignore the view's translation. They are normalised after the transform because a
    // view matrix with scale would change their length, and LightVertex uses the dot products as
    // cosines.
    out.direction =
        UnitOrZero(TransformDirection(Vec3{l.direction.x, l.direction.y, l.direction.z}, view));
    out.range = l.range;
    out.a0 = l.attenuation0;
    out.a1 = l.attenuation1;
    out.a2 = l.attenuation2;
    // theta and phi are full cone angles, hence the halves: a phi of 90 degrees is stored as cos
    // 45, about 0.707.
    out.cosHalfTheta = DetCos(l.theta * 0.5f);
    out.cosHalfPhi = DetCos(l.phi * 0.5f);
    out.falloff = l.falloff;
    s.lights.push_back(out);
  }
  return s;
}

// Sums the light reaching the vertex first and applies the material once at the end. The sums may
// pass 1 on the way; only the final colours are clamped.
void LightVertex(const LightSetup& setup, const VertexMaterial& m, Vec3 position, Vec3 normal,
                 ColourValue* diffuseOut, ColourValue* specularOut) {
  float ar = setup.globalAmbient.r, ag = setup.globalAmbient.g, ab = setup.globalAmbient.b;
  float dr = 0, dg = 0, db = 0, sr = 0, sg = 0, sb = 0;
  // The eye is the origin of view space, so the vector towards it is the negated position. Without
  // a local viewer one fixed direction serves every vertex.
  const Vec3 toEye = setup.localViewer ? UnitOrZero(position * -1.0f) : Vec3{0, 0, -1};
  for (const LightSetup::Light& l : setup.lights) {
    Vec3 toLight;
    float scale = 1.0f;  // attenuation times spot factor
    if (l.type == D3DLIGHT_DIRECTIONAL) {
      toLight = l.direction * -1.0f;
    } else {
      const Vec3 delta = l.position - position;
      const float d = Length(delta);
      if (d > l.range) continue;  // hard cut-off: no light at all, ambient included
      // A point light exactly at the vertex has no direction; the zero vector makes N.L zero, so
      // it adds ambient only.
      toLight = d > 0 ? delta * (1.0f / d) : Vec3{};
      const float denom = l.a0 + l.a1 * d + l.a2 * d * d;
      // The platform refuses lights whose attenuation terms are all zero; we light them
      // unattenuated rather than dividing by zero.
      scale = denom > 0 ? 1.0f / denom : 1.0f;
      if (l.type == D3DLIGHT_SPOT) {
        // Cosine of the angle between the spot's axis and the ray to the vertex: 1 on the axis,
        // smaller further out, which is why "outside" is tested with <=.
        const float rho = -Dot(toLight, l.direction);
        if (rho <= l.cosHalfPhi) {
          scale = 0;
        } else if (rho <= l.cosHalfTheta) {
          const float span = l.cosHalfTheta - l.cosHalfPhi;
          // With cosines 0.5 for phi and 0.9 for theta, a rho of 0.7 gives t = 0.5; a falloff of 2
          // then scales the light by 0.25.
          const float t = span > 0 ? (rho - l.cosHalfPhi) / span : 1.0f;
          scale *= DetPow(t, l.falloff);
        }
      }
    }
    if (scale == 0) continue;
    ar += l.ambient.r * scale;
    ag += l.ambient.g * scale;
    ab += l.ambient.b * scale;
    const float nl = Dot(normal, toLight);
    // A vertex facing away keeps the light's ambient but gets neither diffuse nor a highlight.
    if (nl > 0) {
      dr += l.diffuse.r * nl * scale;
      dg += l.diffuse.g * nl * scale;
      db += l.diffuse.b * nl * scale;
      if (setup.specular) {
        const Vec3 h = UnitOrZero(toEye + toLight);
        const float nh = Dot(normal, h);
        if (nh > 0) {
          const float p = DetPow(nh, m.power) * scale;
          sr += l.specular.r * p;
          sg += l.specular.g * p;
          sb += l.specular.b * p;
        }
      }
    }
  }
  diffuseOut->r = Clamp01(m.emissive.r + m.ambient.r * ar + m.diffuse.r * dr);
  diffuseOut->g = Clamp01(m.emissive.g + m.ambient.g * ag + m.diffuse.g * dg);
  diffuseOut->b = Clamp01(m.emissive.b + m.ambient.b * ab + m.diffuse.b * db);
  diffuseOut->a = Clamp01(m.diffuse.a);
  specularOut->r = Clamp01(m.specular.r * sr);
  specularOut->g = Clamp01(m.specular.g * sg);
  specularOut->b = Clamp01(m.specular.b * sb);
  specularOut->a = 0;
}

}  // namespace ref
}  // namespace kv
