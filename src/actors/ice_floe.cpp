// Ice floe: see ice_floe.h.
#include "actors/ice_floe.h"

#include "math/random.h"

namespace kv {

void IceFloe::Create(const std::string& name) {
  ModelActor::Create(name);
  Rng& rng = *ctx_->rng;
  // Separate statements fix the order of the draws; r3 then sets the x scale and r1 the z scale,
  // so 50 for either gives 2.0.
  const int r1 = rng.RandomInt(0, 100);
  const int r2 = rng.RandomInt(0, 100);
  const int r3 = rng.RandomInt(0, 100);
  meshes.back().scale = {1.5f + 0.01f * r3, 1.8f + 0.002f * r2, 1.5f + 0.01f * r1};
  // A draw of 50 leaves the heading alone; 0 turns it by -0.5.
  transform.Rotate({0, 1, 0}, (rng.RandomInt(0, 100) - 50) * 0.01f);
  drift = {-30.0f - rng.RandomInt(0, 20), 0, 0};
}

void IceFloe::Update(float dt) {
  ModelActor::Update(dt);
  transform.position += drift * dt;
  if (PastRemovalLine(transform.position.x, transform.position.z)) transform.alive = false;
}

}  // namespace kv
