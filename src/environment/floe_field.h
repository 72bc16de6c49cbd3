// The field of drifting floes: ten seeded along the x axis when the scene is
// assembled, and now and then a new one on the right (one in ten firings of
// the 2 s floe timer). Each floe removes itself past its line on the left
// (actors/ice_floe.h); the world's UpdateFloes sweeps and updates the list.
// Reads the floe timer and the Rng of the context.
#pragma once

#include "actors/scene_context.h"
#include "environment/scene_world.h"

namespace kv {

// Ten floes at x = -3500 + 700 k plus up to 499, z from 2500 to 8499, each updated once by 0.01 s.
void SeedFloes(SceneWorld& world, const SceneContext& ctx);

// After the floe update of a frame: maybe one new floe at x = 0.85 z.
void SpawnFloe(SceneWorld& world, const SceneContext& ctx);

}  // namespace kv
