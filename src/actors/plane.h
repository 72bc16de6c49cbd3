// The light plane: body "cessna.x" and propeller "ces_prop.x" at scale 8, the
// propeller 55 ahead and 3 below the body's position, spinning at 40 rad/s
// about the flight direction. The flight itself is Aircraft's (aircraft.h).
#pragma once

#include "actors/aircraft.h"

namespace kv {

class Plane : public Aircraft {
 public:
  static constexpr AircraftSettings kSettings{"ces_prop.x", 8.0f, 55.0f, -3.0f, false, 40.0f};
  explicit Plane(const SceneContext& ctx) : Aircraft(ctx, kSettings) {}
};

}  // namespace kv
