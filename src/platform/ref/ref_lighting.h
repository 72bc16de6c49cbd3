// Fixed-function vertex lighting of the reference device.
//
// The platform's equations, in view space:
//   diffuse  = Me + Ma * Ga + sum_i Atten_i * Spot_i * (Ma * La_i + Md * Ld_i * max(N.L_i, 0))
//   specular = sum_i Atten_i * Spot_i * Ms * Ls_i * max(N.H_i, 0)^P   (only where N.L_i > 0)
// with Ga the global ambient (D3DRS_AMBIENT), range a hard cut-off, attenuation
// 1 / (a0 + a1 d + a2 d^2), the spot factor 1 inside theta/2, 0 outside phi/2 and
// ((rho - cos(phi/2)) / (cos(theta/2) - cos(phi/2)))^falloff between. The alpha of
// the result is the diffuse material alpha. Depends on ref_vertex for nothing;
// the vertex stage calls it per vertex.
//
// The OpenGL device lights with the same equations in gl/vertex_lighting.cpp, on
// purpose apart: this one must give the same bits on every machine (its own cos and
// pow from ref_math.h, a fixed order of operations), because the goldens pin its
// pixels byte for byte; the other uses the C library and reads the vertex in the GL
// device's layout. Sharing one would change either the goldens or the GL frames.
// The GL-versus-reference scenes (point_spot_lights, highlight_no_normal) keep the
// two within the cross-device tolerance.
#pragma once

#include <vector>

#include "platform/device.h"
#include "platform/ref/ref_math.h"

namespace kv {
namespace ref {

struct LightSetup {
  struct Light {
    D3DLIGHTTYPE type;
    ColourValue diffuse, specular, ambient;
    Vec3 position;   // view space
    Vec3 direction;  // view space, normalised, pointing from the light
    float range;
    float a0, a1, a2;
    float cosHalfTheta, cosHalfPhi, falloff;
  };
  std::vector<Light> lights;  // enabled lights in index order, at most 8
  ColourValue globalAmbient;
  bool localViewer = true;
  bool specular = false;
};

// Lights of the state moved into view space.
LightSetup PrepareLights(const DeviceState& state);

// Material colours of one vertex after the material-source states.
struct VertexMaterial {
  ColourValue diffuse, ambient, specular, emissive;
  float power;
};

// Lights one vertex: position and normal in view space.
void LightVertex(const LightSetup& setup, const VertexMaterial& m, Vec3 position, Vec3 normal,
                 ColourValue* diffuseOut, ColourValue* specularOut);

}  // namespace ref
}  // namespace kv
