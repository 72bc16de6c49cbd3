// A floe of drifting ice: random size, heading and drift toward -X; it
// finishes once past the slanted line x < -500 - 0.75 z, and the `floes` list
// then deletes it. Seeding and refilling the field are the floe field's
// (environment/floe_field.h). Random numbers come from the context's Rng.
#pragma once

#include <string>

#include "actors/model_actor.h"
#include "math/vec3.h"

namespace kv {

class IceFloe : public ModelActor {
 public:
  using ModelActor::ModelActor;

  // The floe mesh ("ice_1.x" or "ice_2.x"), then size, heading and drift, in
  // that order of random draws.
  void Create(const std::string& name) override;
  // Generic update (the mesh takes the frame before the move), then the drift.
  void Update(float dt) override;

  // True when a floe at (x, z) has drifted past the removal line.
  static bool PastRemovalLine(float x, float z) { return x < -3000.0f - (0.75f * z - 2500.0f); }

  Vec3 drift;  // units per second
};

}  // namespace kv
