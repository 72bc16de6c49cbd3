// Small scenes that both devices must draw alike.
//
// Each scene draws one complete frame on the device it is given (clear, draw,
// present), either with the system's own state tables (the draw_recipes.h of
// actors, anim, assets, environment and scene: sprites, text, loading screen,
// water, clouds, skinned models, X-file meshes, sky box), so that the devices
// are compared on the real recipes, or with one feature of the fixed-function
// pipeline each. Everything a scene needs (textures, vertices) is made
// procedurally here. Comparing the frames is left to the tests. Depends on the
// device interface and those tables.
#pragma once

#include <string>
#include <vector>

#include "platform/device.h"

namespace kv {
namespace testing {

struct ConformanceScene {
  const char* name;  // also the golden file's base name
  void (*draw)(Device& device);
};

// The back buffer every scene is drawn at: small, X8R8G8B8 with a 24-bit depth buffer.
D3DPRESENT_PARAMETERS ConformanceParameters();

const std::vector<ConformanceScene>& ConformanceScenes();

}  // namespace testing
}  // namespace kv
