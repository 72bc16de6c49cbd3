// The program's kinds: see scene_kinds.h.
#include "scene/scene_kinds.h"

#include <memory>

#include "actors/plane.h"
#include "actors/sky_box.h"
#include "actors/snow_fall.h"
#include "creatures/bear.h"
#include "creatures/gull.h"
#include "environment/cloud_layer.h"
#include "environment/floe_field.h"
#include "environment/water_surface.h"

namespace kv {

// Fills the table with one entry per kind; each lambda builds a new object on the context passed
// in and hands its ownership to the caller, so nothing is made until an entry is called.
SceneKinds DefaultSceneKinds() {
  SceneKinds kinds;
  kinds.makeBear = [](const SceneContext& ctx) { return std::make_unique<Bear>(ctx); };
  kinds.makeGull = [](const SceneContext& ctx) { return std::make_unique<Gull>(ctx); };
  kinds.makePlane = [](const SceneContext& ctx) { return std::make_unique<Plane>(ctx); };
  kinds.makeSnowFall = [](const SceneContext& ctx) { return std::make_unique<SnowFall>(ctx); };
  kinds.makeSkyBox = [](const SceneContext& ctx) { return std::make_unique<SkyBox>(ctx); };
  kinds.makeCloudLayer = [](const SceneContext& ctx) { return std::make_unique<CloudLayer>(ctx); };
  kinds.makeWater = [](const SceneContext& ctx) { return std::make_unique<WaterSurface>(ctx); };
  // These two are stored directly, without a lambda, so their signatures must keep fitting the
  // table's fields.
  kinds.seedFloes = SeedFloes;
  kinds.spawnFloe = SpawnFloe;
  return kinds;
}

}  // namespace kv
