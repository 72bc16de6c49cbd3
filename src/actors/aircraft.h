// The vehicles that cross the scene: a body mesh and a spinning part flying a
// straight, level course toward the viewer until they pass z = 1000.
//
// Aircraft holds the flight shared by the plane and the helicopter; each kind
// supplies its files, scale, where the spinning part sits and how it spins
// (AircraftSettings). The creator (the bear, or the scene assembly for the opening
// plane) calls Show, Create with the body file and then sets the position; the
// `aircraft` list deletes a vehicle once its `alive` flag is clear. Depends on
// ModelActor and the mesh cache.
#pragma once

#include <string>

#include "actors/model_actor.h"
#include "math/vec3.h"

namespace kv {

struct AircraftSettings {
  const char* spinningFile;  // mesh 1
  float scale;               // of both meshes
  float aheadOffset;         // the spinning part sits this far along the body's axisZ
  float upOffset;            // and this far along its axisY
  bool spinsAboutUp;         // rotor: about axisY; propeller: about axisZ
  float spinRate;            // radians per second
};

class Aircraft : public ModelActor {
 public:
  Aircraft(const SceneContext& ctx, const AircraftSettings& settings) : ModelActor(ctx), settings_(settings) {}

  // Body from `name`, then the spinning part; the frame faces -Z.
  void Create(const std::string& name) override;
  // Places and spins the spinning part, flies one step, aims at (0, y, 500);
  // clears `alive` once past z = 1000.
  void Update(float dt) override;

  static constexpr float kCruiseSpeed = 400.0f;
  static constexpr float kSteerZ = 500.0f;
  static constexpr float kEndZ = 1000.0f;

 private:
  AircraftSettings settings_;
};

}  // namespace kv
