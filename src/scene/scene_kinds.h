// The table of the scene's concrete kinds, as the program assembles them.
//
// AssembleScene makes the bear, the gulls, the floes, the plane, the snow, the
// clouds, the sky box and the water through this table and skips what is
// missing. Each kind's code adds its factory here when it lands; until then
// the program shows the world with the kinds that exist.
#pragma once

#include "environment/scene_world.h"

namespace kv {

SceneKinds DefaultSceneKinds();

}  // namespace kv
