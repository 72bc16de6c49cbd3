// The program's kinds: see scene_kinds.h.
#include "scene/scene_kinds.h"

namespace kv {

SceneKinds DefaultSceneKinds() {
  SceneKinds kinds;
  // Each concrete kind plugs in here, for example:
  //   kinds.makeBear = [](const SceneContext& ctx) { return std::make_unique<Bear>(ctx); };
  // and likewise makeGull, makePlane, makeSnowFall, makeSkyBox, makeCloudLayer,
  // makeWater, seedFloes and spawnFloe (the floe field).
  return kinds;
}

}  // namespace kv
