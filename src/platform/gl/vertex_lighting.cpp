// Per-vertex lighting: see vertex_lighting.h.
#include "platform/gl/vertex_lighting.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kv {

namespace {

Rgba FromValue(const ColourValue& c) {
  return Rgba{c.r, c.g, c.b, c.a};
}

// Splits a packed colour with alpha in the top byte, then red, green and blue. 0x80FF0000 gives
// alpha 128/255, about 0.502, red 1, and no green or blue.
Rgba FromArgb(std::uint32_t c) {
  constexpr float k = 1.0f / 255.0f;
  return Rgba{float((c >> 16) & 0xFF) * k, float((c >> 8) & 0xFF) * k, float(c & 0xFF) * k,
              float(c >> 24) * k};
}

float Dot(const float* a, const float* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A zero vector is left as it is, so a missing normal or a vertex lying exactly on a light gives
// zero dot products rather than a division by zero.
void Normalize(float* v) {
  const float len = std::sqrt(Dot(v, v));
  if (len > 0) {
    v[0] /= len;
    v[1] /= len;
    v[2] /= len;
  }
}

// v' = v M for a point (w = 1) or a direction (w = 0), row-vector convention.
void TransformPoint(const float m[4][4], const float* v, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = v[0] * m[0][i] + v[1] * m[1][i] + v[2] * m[2][i] + m[3][i];
}
void TransformDirection(const float m[4][4], const float* v, float* out) {
  for (int i = 0; i < 3; ++i) out[i] = v[0] * m[0][i] + v[1] * m[1][i] + v[2] * m[2][i];
}

void Multiply(const Matrix& a, const Matrix& b, float out[4][4]) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a.m[r][k] * b.m[k][c];
      out[r][c] = s;
    }
}

// Inverse transpose of the upper 3x3 of m; a singular matrix gives zeros
// (the normals then light nothing rather than becoming infinite).
void NormalMatrix(const float m[4][4], float out[3][3]) {
  const float a = m[0][0], b = m[0][1], c = m[0][2];
  const float d = m[1][0], e = m[1][1], f = m[1][2];
  const float g = m[2][0], h = m[2][1], i = m[2][2];
  // For a matrix that stretches x by 2, the cofactors are diag(1, 2, 2) and the determinant is 2,
  // so the result is diag(0.5, 1, 1). Normals shrink along the stretched axis, which keeps them
  // perpendicular to the surface.
  const float cof[3][3] = {{e * i - f * h, f * g - d * i, d * h - e * g},
                           {c * h - b * i, a * i - c * g, b * g - a * h},
                           {b * f - c * e, c * d - a * f, a * e - b * d}};
  const float det = a * cof[0][0] + b * cof[0][1] + c * cof[0][2];
  const float inv = det != 0 ? 1.0f / det : 0.0f;
  // inverse = cofactor^T / det, so its transpose is cofactor / det
  for (int r = 0; r < 3; ++r)
    for (int col = 0; col < 3; ++col) out[r][col] = cof[r][col] * inv;
}

// Copied byte by byte because a vertex may start at an address not aligned for floats.
void ReadFloats(const std::uint8_t* p, float* out, int n) {
  std::memcpy(out, p, 4u * n);
}

std::uint32_t ReadWord(const std::uint8_t* p) {
  std::uint32_t w;
  std::memcpy(&w, p, 4);
  return w;
}

// A NaN fails both comparisons and passes through, and so does a negative zero; the shorter roads
// repeat the full arithmetic partly for that reason.
float Clamp01(float v) {
  return v < 0 ? 0 : (v > 1 ? 1 : v);
}

}  // namespace

// Must run before Light, and again whenever the state or the vertex format changes, since the
// lighting methods read just what is stored here. The order matters: the lights and colour sources
// are settled first, then whether a position is needed, and the road is chosen from both.
void VertexLighting::Prepare(const DeviceState& state, const VertexLayout& layout) {
  layout_ = layout;
  Multiply(state.world, state.view, worldView_);
  NormalMatrix(worldView_, normalMatrix_);
  float view[4][4];
  std::memcpy(view, state.view.m, sizeof view);

  lights_.clear();
  // The platform lights with at most this many lights (its device caps), the
  // lowest indices first.
  constexpr std::size_t kMaxActiveLights = 8;
  for (const auto& [index, enabled] : state.lightEnabled) {
    // Disabled lights, and enabled ones with no definition, do not use up a place: with ten
    // enabled and one of them undefined, eight of the other nine are taken.
    if (!enabled || lights_.size() >= kMaxActiveLights) continue;
    auto it = state.lights.find(index);
    if (it == state.lights.end()) continue;
    const D3DLIGHT8& l = it->second;
    CameraLight c{};
    c.type = l.type;
    c.diffuse = FromValue(l.diffuse);
    c.specular = FromValue(l.specular);
    c.ambient = FromValue(l.ambient);
    const float pos[3] = {l.position.x, l.position.y, l.position.z};
    const float dir[3] = {l.direction.x, l.direction.y, l.direction.z};
    // Lights are placed in the world, so they go through the view matrix alone, while vertices go
    // through world x view. Both then meet in camera space.
    TransformPoint(view, pos, c.position);
    TransformDirection(view, dir, c.direction);
    Normalize(c.direction);
    for (int k = 0; k < 3; ++k) c.toLight[k] = -c.direction[k];
    c.range = l.range;
    c.att0 = l.attenuation0;
    c.att1 = l.attenuation1;
    c.att2 = l.attenuation2;
    // The angles span the whole cone, so the half angle is what a vertex's angle from the axis is
    // compared with. A phi of pi/3 gives cos(pi/6), about 0.866. A wider cone has a smaller
    // cosine.
    c.cosHalfTheta = std::cos(l.theta * 0.5f);
    c.cosHalfPhi = std::cos(l.phi * 0.5f);
    c.falloff = l.falloff;
    lights_.push_back(c);
  }

  const D3DMATERIAL8& m = state.material;
  material_[0] = FromValue(m.diffuse);
  material_[1] = FromValue(m.ambient);
  material_[2] = FromValue(m.specular);
  material_[3] = FromValue(m.emissive);
  const bool colourVertex = state.Rs(D3DRS_COLORVERTEX) != 0;
  const D3DRENDERSTATETYPE sources[4] = {D3DRS_DIFFUSEMATERIALSOURCE, D3DRS_AMBIENTMATERIALSOURCE,
                                         D3DRS_SPECULARMATERIALSOURCE,
                                         D3DRS_EMISSIVEMATERIALSOURCE};
  for (int k = 0; k < 4; ++k) {
    // With vertex colours switched off, the four source states are ignored and the material
    // supplies all the colours.
    std::uint32_t s = colourVertex ? state.Rs(sources[k]) : D3DMCS_MATERIAL;
    // A source naming a colour the vertex does not carry falls back to the material.
    if (s == D3DMCS_COLOR1 && layout.diffuse < 0) s = D3DMCS_MATERIAL;
    if (s == D3DMCS_COLOR2 && layout.specular < 0) s = D3DMCS_MATERIAL;
    source_[k] = s;
  }
  // Worked out after the fallbacks above, so a set flag means that the layout really has that
  // colour and its offset can be read.
  readsColour1_ = readsColour2_ = false;
  for (std::uint32_t src : source_) {
    readsColour1_ = readsColour1_ || src == D3DMCS_COLOR1;
    readsColour2_ = readsColour2_ || src == D3DMCS_COLOR2;
  }
  globalAmbient_ = FromArgb(state.Rs(D3DRS_AMBIENT));
  specularOn_ = state.Rs(D3DRS_SPECULARENABLE) != 0;
  localViewer_ = state.Rs(D3DRS_LOCALVIEWER) != 0;
  normalize_ = state.Rs(D3DRS_NORMALIZENORMALS) != 0;
  power_ = m.power;
  // Directional lights alone need no camera-space position, unless for highlights.
  needsPosition_ = specularOn_;
  // This sum leaves out attenuation and cones, so it is right only when all the lights are
  // directional. The places that read it are reached only in that case.
  directionalAmbient_ = globalAmbient_;
  for (const CameraLight& l : lights_) {
    needsPosition_ = needsPosition_ || l.type != D3DLIGHT_DIRECTIONAL;
    directionalAmbient_.r += l.ambient.r;
    directionalAmbient_.g += l.ambient.g;
    directionalAmbient_.b += l.ambient.b;
  }
  road_ = Road::kFull;
  // Here the lit colours depend on nothing but the first vertex colour, which makes them worth
  // remembering. A draw that also reads the second colour stays on the full road, because the
  // memory is keyed by one colour.
  if (!needsPosition_ && layout.normal < 0 && !readsColour2_) {
    road_ = Road::kAmbientOnly;
    // The remembered answers hold for one set of lights and materials, so a new draw must not find
    // those of the last.
    for (Remembered& r : remembered_) r.valid = false;
  } else if (!needsPosition_ && layout.normal >= 0) {
    road_ = Road::kDirectional;
    if (!readsColour1_ && !readsColour2_) {
      road_ = Road::kDirectionalMaterial;
      const Rgba& ca = material_[1];
      const Rgba& cs = material_[2];
      const Rgba& ce = material_[3];
      emissiveAndAmbient_[0] = ce.r + ca.r * directionalAmbient_.r;
      emissiveAndAmbient_[1] = ce.g + ca.g * directionalAmbient_.g;
      emissiveAndAmbient_[2] = ce.b + ca.b * directionalAmbient_.b;
      // Multiplying by zero rather than storing zero keeps the bits of the full equations: a
      // material value of -1 gives -0, and an infinite one gives NaN.
      const float none = 0;
      constantSpecular_ = {Clamp01(cs.r * none), Clamp01(cs.g * none), Clamp01(cs.b * none),
                           Clamp01(cs.a)};
    }
  }
}

void VertexLighting::Materials(const std::uint8_t* vertex, Rgba mat[4]) const {
  Rgba colour1, colour2;
  if (readsColour1_) colour1 = FromArgb(ReadWord(vertex + layout_.diffuse));
  if (readsColour2_) colour2 = FromArgb(ReadWord(vertex + layout_.specular));
  for (int k = 0; k < 4; ++k)
    mat[k] = source_[k] == D3DMCS_COLOR1 ? colour1
                                         : (source_[k] == D3DMCS_COLOR2 ? colour2 : material_[k]);
}

// Follows the road chosen by Prepare. All roads must agree with LightInFull to the bit, so a
// change to the equations there has to be carried into the shorter ones.
void VertexLighting::Light(const std::uint8_t* vertex, Rgba* diffuse, Rgba* specular) const {
  switch (road_) {
    case Road::kAmbientOnly:
      LightAmbientOnly(vertex, diffuse, specular);
      return;
    case Road::kDirectional:
      LightDirectional(vertex, diffuse, specular);
      return;
    case Road::kDirectionalMaterial:
      LightDirectionalMaterial(vertex, diffuse, specular);
      return;
    default:
      LightInFull(vertex, diffuse, specular);
      return;
  }
}

void VertexLighting::LightAmbientOnly(const std::uint8_t* vertex, Rgba* diffuse,
                                      Rgba* specular) const {
  const std::uint32_t colour = readsColour1_ ? ReadWord(vertex + layout_.diffuse) : 0;
  // The product wraps at 32 bits and its top six bits pick the slot, 0 to 63, which matches
  // kRemembered; the shift and the table size must change together. Colour 1 lands in slot 39.
  Remembered& r = remembered_[(colour * 2654435761u) >> 26];
  // The valid flag is needed because an unused slot holds colour 0, which a real vertex may have.
  // Two colours that share a slot simply replace each other.
  if (!r.valid || r.colour != colour) {
    // A miss is worked out by the full equations, so a remembered answer has the same bits as a
    // fresh one.
    LightInFull(vertex, &r.diffuse, &r.specular);
    r.colour = colour;
    r.valid = true;
  }
  *diffuse = r.diffuse;
  *specular = r.specular;
}

// The normal's terms under directional lights: the diffuse sum, each light scaled by the
// normal's turn toward it.
void VertexLighting::DirectionalDiffuse(const std::uint8_t* vertex, float dif[3]) const {
  float raw[3], n[3];
  ReadFloats(vertex + layout_.normal, raw, 3);
  for (int i = 0; i < 3; ++i)
    n[i] = raw[0] * normalMatrix_[0][i] + raw[1] * normalMatrix_[1][i] +
           raw[2] * normalMatrix_[2][i];
  // Scaling in the world matrix changes the normal's length: a uniform scale of 2 halves it, and
  // the diffuse light with it, unless normalizing is switched on.
  if (normalize_) Normalize(n);
  dif[0] = dif[1] = dif[2] = 0;
  for (const CameraLight& l : lights_) {
    const float nDotL = Dot(n, l.toLight);
    // A light behind the surface must be skipped, or its negative term would darken what the other
    // lights give.
    if (nDotL <= 0) continue;
    dif[0] += l.diffuse.r * nDotL;
    dif[1] += l.diffuse.g * nDotL;
    dif[2] += l.diffuse.b * nDotL;
  }
}

// LightInFull's terms for directional lights without highlights: no position, no
// attenuation or cone (a scale of one), no specular sum; in the same order of operations
// (the ambient sum is the draw's, added over the lights in the same order).
void VertexLighting::LightDirectional(const std::uint8_t* vertex, Rgba* diffuseOut,
                                      Rgba* specularOut) const {
  Rgba mat[4];
  Materials(vertex, mat);
  const Rgba& cd = mat[0];
  const Rgba& ca = mat[1];
  const Rgba& cs = mat[2];
  const Rgba& ce = mat[3];
  float dif[3];
  DirectionalDiffuse(vertex, dif);
  diffuseOut->r = Clamp01(ce.r + ca.r * directionalAmbient_.r + cd.r * dif[0]);
  diffuseOut->g = Clamp01(ce.g + ca.g * directionalAmbient_.g + cd.g * dif[1]);
  diffuseOut->b = Clamp01(ce.b + ca.b * directionalAmbient_.b + cd.b * dif[2]);
  diffuseOut->a = Clamp01(cd.a);
  const float none = 0;
  specularOut->r = Clamp01(cs.r * none);
  specularOut->g = Clamp01(cs.g * none);
  specularOut->b = Clamp01(cs.b * none);
  specularOut->a = Clamp01(cs.a);
}

// LightDirectional with the material's colours: the ambient and emissive sums are the
// draw's, so only the normal's terms are left.
void VertexLighting::LightDirectionalMaterial(const std::uint8_t* vertex, Rgba* diffuseOut,
                                              Rgba* specularOut) const {
  const Rgba& cd = material_[0];
  float dif[3];
  DirectionalDiffuse(vertex, dif);
  // The full sum is added from left to right, emissive plus ambient and then diffuse, so storing
  // the first two terms together does not change the rounding.
  diffuseOut->r = Clamp01(emissiveAndAmbient_[0] + cd.r * dif[0]);
  diffuseOut->g = Clamp01(emissiveAndAmbient_[1] + cd.g * dif[1]);
  diffuseOut->b = Clamp01(emissiveAndAmbient_[2] + cd.b * dif[2]);
  diffuseOut->a = Clamp01(cd.a);
  *specularOut = constantSpecular_;
}

void VertexLighting::LightInFull(const std::uint8_t* vertex, Rgba* diffuseOut,
                                 Rgba* specularOut) const {
  Rgba mat[4];
  Materials(vertex, mat);
  const Rgba& cd = mat[0];
  const Rgba& ca = mat[1];
  const Rgba& cs = mat[2];
  const Rgba& ce = mat[3];

  float pos[3] = {0, 0, 0};
  // When the position is not needed it stays at zero, and the steps that would use it are not
  // reached.
  if (needsPosition_) {
    float p[3];
    ReadFloats(vertex, p, 3);
    TransformPoint(worldView_, p, pos);
  }
  float n[3] = {0, 0, 0};  // no normal in the format: a zero normal
  if (layout_.normal >= 0) {
    float raw[3];
    ReadFloats(vertex + layout_.normal, raw, 3);
    for (int i = 0; i < 3; ++i)
      n[i] = raw[0] * normalMatrix_[0][i] + raw[1] * normalMatrix_[1][i] +
             raw[2] * normalMatrix_[2][i];
    if (normalize_) Normalize(n);
  }
  float toEye[3] = {0, 0, -1};  // a distant viewer looks along +z
  if (localViewer_ && specularOn_) {
    // The camera is the origin of this space, so the way to the eye is the negated position. It
    // has been read by now, because highlights make needsPosition_ true.
    toEye[0] = -pos[0];
    toEye[1] = -pos[1];
    toEye[2] = -pos[2];
    Normalize(toEye);
  }

  float amb[3] = {globalAmbient_.r, globalAmbient_.g, globalAmbient_.b};
  float dif[3] = {0, 0, 0};
  float spe[3] = {0, 0, 0};
  // With directional lights only, a vertex without a normal gets the draw's
  // constant ambient sum and nothing else (the skinned models' case).
  const bool ambientOnly = needsPosition_ == false && layout_.normal < 0;
  if (ambientOnly) {
    amb[0] = directionalAmbient_.r;
    amb[1] = directionalAmbient_.g;
    amb[2] = directionalAmbient_.b;
  }
  // The empty list skips the loop, since the ambient sum above already includes the lights and a
  // zero normal would add nothing more.
  for (const CameraLight& l : ambientOnly ? noLights_ : lights_) {
    float toLight[3];
    float scale = 1.0f;  // attenuation x spot factor
    if (l.type == D3DLIGHT_DIRECTIONAL) {
      std::memcpy(toLight, l.toLight, sizeof toLight);
    } else {
      for (int i = 0; i < 3; ++i) toLight[i] = l.position[i] - pos[i];
      const float d = std::sqrt(Dot(toLight, toLight));
      if (d > l.range) continue;  // the range is a hard cut-off
      // A vertex exactly at the light keeps a zero direction, so it can get ambient light but no
      // diffuse light or highlight.
      if (d > 0)
        for (float& v : toLight) v /= d;
      // With attenuations 1, 0 and 0.25 at distance 2, the divisor is 1 + 0 + 1 = 2 and the light
      // is halved.
      const float denom = l.att0 + l.att1 * d + l.att2 * d * d;
      scale = denom > 0 ? 1.0f / denom : 1.0f;  // all-zero attenuation: unattenuated
      if (l.type == D3DLIGHT_SPOT) {
        // Cosine of the angle between the spot's axis and the line from the light to the vertex: 1
        // on the axis, smaller further out.
        const float rho = -Dot(toLight, l.direction);
        // Outside the outer cone the light is dropped whole, its ambient part included.
        if (rho <= l.cosHalfPhi) continue;
        if (rho <= l.cosHalfTheta) {
          const float span = l.cosHalfTheta - l.cosHalfPhi;
          // Runs from 0 at the outer cone to 1 at the inner. With cosines 0.5 and 0.9, a rho of
          // 0.7 gives 0.5, and a falloff of 2 turns that into 0.25. Inside the inner cone the
          // scale is left alone.
          const float t = span > 0 ? (rho - l.cosHalfPhi) / span : 1.0f;
          scale *= l.falloff == 1.0f ? t : std::pow(t, l.falloff);
        }
      }
    }
    // Added before the facing test, so a surface turned away from the light still gets its ambient
    // part.
    amb[0] += l.ambient.r * scale;
    amb[1] += l.ambient.g * scale;
    amb[2] += l.ambient.b * scale;
    const float nDotL = Dot(n, toLight);
    // Leaving here also skips the highlight, so a surface facing away never shines.
    if (nDotL <= 0) continue;
    dif[0] += l.diffuse.r * nDotL * scale;
    dif[1] += l.diffuse.g * nDotL * scale;
    dif[2] += l.diffuse.b * nDotL * scale;
    if (specularOn_) {
      // The sum points halfway between the eye and the light, and needs no halving because it is
      // normalized next. If the two are exactly opposite it stays zero and gives no highlight.
      float h[3] = {toEye[0] + toLight[0], toEye[1] + toLight[1], toEye[2] + toLight[2]};
      Normalize(h);
      const float nDotH = Dot(n, h);
      if (nDotH > 0) {
        const float f = std::pow(nDotH, power_) * scale;
        spe[0] += l.specular.r * f;
        spe[1] += l.specular.g * f;
        spe[2] += l.specular.b * f;
      }
    }
  }
  // Clamping waits until all lights are summed, so two lights giving 0.75 each make 1.5 before a
  // dark material colour of 0.5 brings it to 0.75. Clamping the light first would give 0.5.
  diffuseOut->r = Clamp01(ce.r + ca.r * amb[0] + cd.r * dif[0]);
  diffuseOut->g = Clamp01(ce.g + ca.g * amb[1] + cd.g * dif[1]);
  diffuseOut->b = Clamp01(ce.b + ca.b * amb[2] + cd.b * dif[2]);
  diffuseOut->a = Clamp01(cd.a);
  // The highlight is kept apart from the diffuse colour, and its alpha is the material's own,
  // untouched by the lights.
  specularOut->r = Clamp01(cs.r * spe[0]);
  specularOut->g = Clamp01(cs.g * spe[1]);
  specularOut->b = Clamp01(cs.b * spe[2]);
  specularOut->a = Clamp01(cs.a);
}

}  // namespace kv
