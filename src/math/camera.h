// The scene's camera is a Transform: eye at position, looking along axisZ
// with axisY up. One per scene, owned by the scene; nothing global.
#pragma once

#include "math/transform.h"

namespace kv {

using Camera = Transform;

}  // namespace kv
