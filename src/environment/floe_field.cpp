// Floe field: see floe_field.h.
#include "environment/floe_field.h"

#include <memory>

#include "actors/ice_floe.h"
#include "math/random.h"

namespace kv {

namespace {

// Appends floes to the world's list, which owns them; AppendFloe returns a reference that stays
// valid because each floe is a separate heap object. Both callers set the position first and then
// call Create with a randomly picked model file.
constexpr float kFloeHeight = -70.0f;

const char* FloeFile(Rng& rng) {
  return rng.RandomInt(0, 2) == 1 ? "ice_1.x" : "ice_2.x";
}

IceFloe& AppendFloe(SceneWorld& world, const SceneContext& ctx) {
  auto floe = std::make_unique<IceFloe>(ctx);
  IceFloe& f = *floe;
  world.floes.push_back(std::move(floe));
  f.Show();
  return f;
}

}  // namespace

void SeedFloes(SceneWorld& world, const SceneContext& ctx) {
  Rng& rng = *ctx.rng;
  for (int base = -3500; base < 3500; base += 700) {
    IceFloe& floe = AppendFloe(world, ctx);
    const int zr = rng.RandomInt(0, 6000);
    const int xr = rng.RandomInt(0, 500);
    floe.transform.position = {static_cast<float>(base + xr), kFloeHeight,
                               static_cast<float>(2500 + zr)};
    floe.Create(FloeFile(rng));
    floe.Update(0.01f);
  }
}

void SpawnFloe(SceneWorld& world, const SceneContext& ctx) {
  Rng& rng = *ctx.rng;
  // The timer is tested first, so a frame without a firing draws no random number.
  if (!ctx.timers->floeTimer.Fired()) return;
  if (rng.RandomInt(0, 10) != 1) return;
  IceFloe& floe = AppendFloe(world, ctx);
  const int zr = rng.RandomInt(0, 6000);
  Vec3& p = floe.transform.position;
  p = {2500, kFloeHeight, static_cast<float>(2500 + zr)};
  // The 2500 cancels out: z = 4500 gives 2500 + 3825 - 2500 = 3825.
  p.x += p.z * 0.85f - 2500;
  floe.Create(FloeFile(rng));
}

}  // namespace kv
