// Vehicle flight: see aircraft.h.
#include "actors/aircraft.h"

namespace kv {

void Aircraft::Create(const std::string& name) {
  const Vec3 scale{settings_.scale, settings_.scale, settings_.scale};
  ModelActor::Create(name);
  meshes.back().scale = scale;
  ModelActor::Create(settings_.spinningFile);
  meshes.back().scale = scale;
  // The half turn to -Z leaves the frame rolled; level it and turn once more.
  transform.TurnToward(transform.axisZ, transform.position + Vec3(0, 0, -1));
  transform.TurnToward(transform.axisY, transform.position + Vec3(0, 1, 0));
  transform.TurnToward(transform.axisZ, transform.position + Vec3(0, 0, -1));
  transform.cruiseSpeed = kCruiseSpeed;
}

void Aircraft::Update(float dt) {
  ModelActor::Update(dt);
  if (meshes.size() < 2) return;  // not created: nothing to fly
  meshes[0].transform = transform;

  // The spinning part follows the body as it was before this frame's move.
  Transform& spinner = meshes[1].transform;
  spinner.position =
      transform.position + transform.axisZ * settings_.aheadOffset + transform.axisY * settings_.upOffset;
  if (settings_.spinsAboutUp) {
    spinner.TurnToward(spinner.axisY, spinner.position + transform.axisY);
    spinner.Rotate(spinner.axisY, settings_.spinRate * dt);
  } else {
    spinner.TurnToward(spinner.axisZ, spinner.position + transform.axisZ);
    spinner.Rotate(spinner.axisZ, settings_.spinRate * dt);
  }

  transform.position += transform.axisZ * (dt * transform.cruiseSpeed);
  transform.TurnToward(transform.axisY, transform.position + Vec3(0, 1, 0));
  transform.TurnToward(transform.axisZ, Vec3(0, transform.position.y, kSteerZ));
  if (transform.position.z < kEndZ) transform.alive = false;
}

}  // namespace kv
