// The work storage shared by every model decode and draw, one object at a time.
//
// Sized once for the limits of the format (128 bones, 2048 vertices and
// normals per submodel, 10000 vertices per triangle command) so that drawing
// never allocates. The scene owns one and lends it to each draw; its contents
// are valid only between an instance's ComputeBoneTransforms and the end of the
// same instance's draw. Depends on math/affine.h.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "anim/mdl_layout.h"
#include "math/affine.h"
#include "math/vec3.h"

namespace kv {

// Per-bone positions and rotations of up to four blended animations, and the result.
struct BoneWork {
  Vec3 positions[4][kMaxBones];
  Quat rotations[4][kMaxBones];
  Affine3x4 transforms[kMaxBones];
};

// One vertex as written to the vertex buffer: position, diffuse ARGB, texture u, v.
struct ModelVertex {
  float x, y, z;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(ModelVertex) == 24, "the vertex format is 24 bytes");

constexpr std::uint32_t kModelVertexFormat = 0x142;  // XYZ | DIFFUSE | TEX1

struct ModelDrawScratch {
  ModelDrawScratch()
      : bones(new BoneWork),
        vertices(kMaxSubmodelVertices),
        lights(kMaxSubmodelNormals),
        greys(kMaxSubmodelNormals, 0xff373737u),  // the grey of light value 0
        boneLights(kMaxBones),
        command(kMaxCommandVertices) {}

  std::unique_ptr<BoneWork> bones;
  std::vector<Vec3> vertices;        // skinned positions of the submodel being drawn
  std::vector<Vec3> lights;          // light value per normal, times the light colour
  std::vector<std::uint32_t> greys;  // the vertex colour of each light value
  std::vector<Vec3> boneLights;      // the light direction in each bone's space
  std::vector<ModelVertex> command;  // the vertices of one triangle command

  // Lighting of every model.
  int ambient = 32;
  float shade = 192.0f;
  Vec3 lightDirection{0.0f, 0.0f, -1.0f};  // in model axes
  Vec3 lightColour{1.0f, 1.0f, 1.0f};
};

}  // namespace kv
