// Gull: see gull.h.
#include "creatures/gull.h"

#include <algorithm>

#include "math/random.h"

namespace kv {

// Flies by heading alone: Create turns the gull to a random angle below 6.28 radians, and Update
// moves it along its own z axis, clamps it to the area, then turns it at the current rate.
void Gull::Create(const std::string& name) {
  ModelActor::Create(name);
  if (!models.empty() && models.back()) models.back()->SetScale({0.3f, 0.3f, 0.3f});
  transform.Rotate({0, 1, 0}, ctx_->rng->RandomInt(0, 628) * 0.01f);
}

void Gull::Update(float dt) {
  Actor::Update(dt);
  if (!models.empty() && models[0]) models[0]->Placement() = transform;
  Vec3& p = transform.position;
  p += transform.axisZ * (dt * kSpeed);
  p.z = std::clamp(p.z, 0.0f, 5000.0f);
  p.x = std::clamp(p.x, -2000.0f, 2000.0f);
  // One tick adds between -0.05 and +0.0499 radians per second.
  if (ctx_->timers->tickTimer.Fired()) turnRate += (ctx_->rng->RandomInt(0, 1000) - 500) * 0.0001f;
  turnRate = std::clamp(turnRate, -kMaxTurnRate, kMaxTurnRate);
  transform.Rotate({0, 1, 0}, dt * turnRate);
}

}  // namespace kv
