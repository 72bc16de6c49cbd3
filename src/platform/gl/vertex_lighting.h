// Per-vertex lighting in the platform's own equations.
//
// OpenGL's fixed-function lighting cannot express the platform's lights: a
// range that cuts a light off, the spot cone with inner and outer angles and a
// falloff power, material colours taken from the vertex's specular colour, or
// the rule that a vertex without a normal is lit with a zero normal. So the
// OpenGL device lights vertices here, on the processor, and hands OpenGL the lit
// colours (as the platform's software vertex processing would). Positions and
// normals go through world x view (camera space, where the lights are taken).
// Depends only on the device state; no GL.
//
// The reference device has its own copy of these equations (ref/ref_lighting.h,
// which says why two); the cross-device scenes keep them in step.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "platform/gl/vertex_layout.h"

namespace kv {

struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;
};

class VertexLighting {
 public:
  // Takes the enabled lights, material, matrices and render states of one draw.
  void Prepare(const DeviceState& state, const VertexLayout& layout);

  // Lights one vertex (in the layout given to Prepare): the diffuse colour
  // (ambient, emissive and diffuse terms, clamped; alpha from the diffuse
  // source) and the specular colour (zero unless specular lighting is on).
  // Takes a shorter road for the draws that allow one (see the .cpp), with the same
  // arithmetic, so the colours are the same bits as LightInFull's.
  void Light(const std::uint8_t* vertex, Rgba* diffuse, Rgba* specular) const;
  // Every term of the equations, whatever the draw: what Light must agree with.
  void LightInFull(const std::uint8_t* vertex, Rgba* diffuse, Rgba* specular) const;

 private:
  enum class Road { kFull, kAmbientOnly, kDirectional, kDirectionalMaterial };
  // A vertex's material colours: the vertex's own or the material's, by source.
  void Materials(const std::uint8_t* vertex, Rgba mat[4]) const;
  void LightAmbientOnly(const std::uint8_t* vertex, Rgba* diffuse, Rgba* specular) const;
  void LightDirectional(const std::uint8_t* vertex, Rgba* diffuse, Rgba* specular) const;
  void LightDirectionalMaterial(const std::uint8_t* vertex, Rgba* diffuse, Rgba* specular) const;
  void DirectionalDiffuse(const std::uint8_t* vertex, float dif[3]) const;

  struct CameraLight {
    D3DLIGHTTYPE type;
    Rgba diffuse, specular, ambient;
    float position[3];   // camera space (point, spot)
    float toLight[3];    // camera space, unit, toward the light (directional)
    float direction[3];  // camera space, unit, the way a spot shines
    float range, att0, att1, att2;
    float cosHalfTheta, cosHalfPhi, falloff;
  };

  VertexLayout layout_;
  float worldView_[4][4];
  float normalMatrix_[3][3];  // inverse transpose of the 3x3 part of world x view
  std::vector<CameraLight> lights_;
  Rgba material_[4];         // diffuse, ambient, specular, emissive
  std::uint32_t source_[4];  // where each of them comes from
  Rgba globalAmbient_;
  Rgba directionalAmbient_;  // global ambient plus every light's ambient
  std::vector<CameraLight> noLights_;
  bool specularOn_ = false;
  bool localViewer_ = true;
  bool normalize_ = false;
  bool needsPosition_ = true;
  bool readsColour1_ = false, readsColour2_ = false;
  float power_ = 0;
  Road road_ = Road::kFull;
  // kDirectionalMaterial (the material's colours for every vertex): the sums that do not
  // depend on the vertex, worked out once as the full equations work them out.
  float emissiveAndAmbient_[3] = {};
  Rgba constantSpecular_;
  // Without a normal and with directional lights only, a vertex's colours depend on its
  // diffuse colour alone; the answers for recent ones are kept (models repeat a few greys).
  struct Remembered {
    std::uint32_t colour = 0;
    bool valid = false;
    Rgba diffuse, specular;
  };
  static constexpr std::size_t kRemembered = 64;
  mutable Remembered remembered_[kRemembered];
};

}  // namespace kv
