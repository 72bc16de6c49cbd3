// The polar bear on its floe: the centre of the scene.
//
// It bobs and sways its heading, plays its clips ("act1" once, then "shake"
// in a loop with "drink" every few loops and "Weav" when an aircraft passes
// close), keeps a flat shade quad under it, and launches a plane or a
// helicopter each time the scene's 40 s aircraft timer fires. It reads the
// tick and aircraft timers, the aircraft list and the Rng of the context.
// Needs "bear_intro.mdl" (four body parts or more, the clips above) and the
// floe's X file (the scene's is "iceberg1.x"); the shade texture is shade.tga.
#pragma once

#include <string>

#include "actors/model_actor.h"
#include "math/vec3.h"

namespace kv {

class Bear : public ModelActor {
 public:
  using ModelActor::ModelActor;

  // Model, the floe from `floeMesh`, bob timer, shade quad and the first drink countdown.
  void Create(const std::string& floeMesh) override;
  void Update(float dt) override;

  float turnRate = 0.1f;  // radians per second, within [-0.1, 0.1]
  Vec3 homePosition;      // the bob moves around its Y
  int drinkCountdown = 3;
  Vec3 shadePosition;
  float shadeGrowth = 30.0f;  // units per second

  static constexpr float kBobPeriod = 3.14f;
  static constexpr float kFloeTurn = 3.14f;
  static constexpr float kMaxTurnRate = 0.1f;
  static constexpr float kMaxHeadingAngle = 0.5f;
  static constexpr float kShadeStart = 30.0f;
  static constexpr float kShadeMax = 100.0f;

 private:
  void Sway(float dt);
  void SelectBodyParts();
  void ChangeClip();
  void LaunchAircraft();
  void PlaceShade(float dt);
  int NewDrinkCountdown();
};

}  // namespace kv
