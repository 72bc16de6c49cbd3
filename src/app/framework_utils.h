// Small routines the scene's Parts share: a plain material, a registry read
// with a default, and a four-vertex quad strip drawn from memory.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/d3d_types.h"
#include "platform/device.h"
#include "platform/system/registry.h"

namespace kv {

// The vertex of DrawQuadStrip: D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1, 24 bytes.
struct QuadVertex {
  float x, y, z;
  ArgbColour diffuse;
  float u, v;
};
static_assert(sizeof(QuadVertex) == 24, "quad vertices are 24 bytes");

// Clears the material, then sets its diffuse and ambient colour; the rest stays zero.
void SetDiffuseAmbientMaterial(D3DMATERIAL8* material, float r, float g, float b, float a);

// Reads `valueName` into `buffer` (bufferSize bytes including the terminator). When the value
// is missing or does not fit, `defaultText` is copied instead (cut to fit). Always returns 0.
Result ReadRegistryString(const Registry& key, const char* valueName, char* buffer,
                          std::size_t bufferSize, const char* defaultText);

// Draws the four vertices as a triangle strip of two triangles from user memory. The caller
// has set the vertex format, the texture and the render states.
Result DrawQuadStrip(Device* device, QuadVertex v0, QuadVertex v1, QuadVertex v2, QuadVertex v3);

}  // namespace kv
