// Two blended sheets drawn as one.
//
// A sky of two cloud layers is two draws of the same vertices (positions and colours) that
// differ only in texture and texture coordinates, each blended over what is there by its
// own alpha. On a software rasterizer every draw pays its own pass over the pixels, so the
// device holds the first such draw back; when the next draw is its twin, one draw with a
// texture per layer gives the same result as the pair:
//   over(layer2, over(layer1, dst)) = C + dst (1 - A), where
//   C = c2 a2 + c1 a1 (1 - a2) and A = 1 - (1 - a1)(1 - a2),
// blended as (ONE, ONE_MINUS_SRC_ALPHA). Only the rounding of the frame between the two
// layers differs (at most about one level of 255). Anything else that comes draws the held
// draw first, as it was. The twin must be unlit, without depth, alpha test or specular
// sum, one stage of texture x vertex colour (MODULATE2X for colour, MODULATE for alpha),
// and the back buffer without alpha (whose values would differ). Needs the device's GL
// context current.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/device.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/vertex_layout.h"

namespace kv {

// Whether a draw may wait for its twin: the state and vertex format above.
bool MayHoldForTwin(const DeviceState& state, const DrawCall& call, const VertexLayout& layout);

// Whether `second` (under `state`) is the twin of `first` (held under `firstState`):
// everything the same but the stage's texture and the texture coordinates.
bool IsTwin(const DeviceState& firstState, const DrawCall& first, const DeviceState& state,
            const DrawCall& second, const VertexLayout& layout);

// The program that draws both layers: texture units 0 (lower layer, coordinates 0) and 1
// (upper layer, coordinates 1), the vertex colour, the fixed-function transform.
class GlLayerPairProgram {
 public:
  GlLayerPairProgram() = default;
  GlLayerPairProgram(const GlLayerPairProgram&) = delete;
  GlLayerPairProgram& operator=(const GlLayerPairProgram&) = delete;
  ~GlLayerPairProgram() { Destroy(); }

  // False when the context cannot build it (pairs are then drawn one by one).
  bool Create();
  void Destroy();
  GLuint Program() const { return program_; }

 private:
  GLuint program_ = 0;
};

}  // namespace kv
