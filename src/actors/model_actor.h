// ModelActor: the actor every concrete kind derives from.
//
// Adds `Create`, which builds one part from a file name (a name ending in "x"
// or "X" is an X-file mesh, anything else an animated model), and the generic
// update that keeps the first model and the first mesh on the actor's own
// transform. Kinds call Create once or more from their own Create and then
// adjust the new parts through the public lists. Further parts are placed by
// the kind itself.
#pragma once

#include <string>

#include "actors/actor.h"

namespace kv {

class ModelActor : public Actor {
 public:
  using Actor::Actor;

  // Builds a part from a file name. A new mesh waits out of sight at
  // (10000, 10000, 10000) until the first update moves it onto the actor.
  virtual void Create(const std::string& name);

  // Base update, then the first model and the first mesh take a copy of
  // `transform`. Kinds that extend it call ModelActor::Update first.
  void Update(float dt) override;
};

}  // namespace kv
