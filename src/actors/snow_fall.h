// Snow in front of the camera: an actor without parts of its own that keeps
// flake sprites falling and swaying.
//
// On each tick of the scene's 0.04 s tick timer a flake is made with odds
// 1 in `flakeOdds`; every 10 s (its own timer) the odds take one random step
// within [minOdds, maxOdds]. Flakes live 25 s and are swept by the actor base.
// Depends on the sprites, the scene camera, the tick timer and the Rng of the
// context; the flake texture is snow.tga of the "textures" folder.
#pragma once

#include <cstdint>
#include <string>

#include "actors/model_actor.h"

namespace kv {

class SnowFall : public ModelActor {
 public:
  using ModelActor::ModelActor;

  // The name is ignored; only the odds and the 10 s timer are set up.
  void Create(const std::string& name) override;
  // Flakes fall and age, maybe a new one, the sway, then maybe a step of the odds.
  void Update(float dt) override;

  std::int32_t flakeOdds = 10;
  std::int32_t minOdds = 10;
  std::int32_t maxOdds = 19;

 private:
  void MakeFlake();
};

}  // namespace kv
