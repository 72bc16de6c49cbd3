// A gull: one animated model ("gull1.mdl" at scale 0.3, clip "idle") flying at
// 100 units per second at a constant height and wandering within X -2000..2000,
// Z 0..5000; a gull at the edge is held on it until its heading turns back.
// Its turn rate changes a little on each tick of the scene's tick timer.
// Reads the tick timer and the Rng of the context.
#pragma once

#include <string>

#include "actors/model_actor.h"

namespace kv {

class Gull : public ModelActor {
 public:
  using ModelActor::ModelActor;

  // The model from `name`, then a random heading.
  void Create(const std::string& name) override;
  void Update(float dt) override;

  float turnRate = 0.0f;  // radians per second, within [-0.3, 0.3]

  static constexpr float kSpeed = 100.0f;
  static constexpr float kMaxTurnRate = 0.3f;
};

}  // namespace kv
