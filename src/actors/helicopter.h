// The rescue helicopter: body "resque.x" and rotor "res_prop.x" at scale 7, the
// rotor 10 ahead and 12 above the body's position, spinning at 20 rad/s about
// the body's up axis. The flight itself is Aircraft's (aircraft.h).
#pragma once

#include "actors/aircraft.h"

namespace kv {

class Helicopter : public Aircraft {
 public:
  static constexpr AircraftSettings kSettings{"res_prop.x", 7.0f, 10.0f, 12.0f, true, 20.0f};
  explicit Helicopter(const SceneContext& ctx) : Aircraft(ctx, kSettings) {}
};

}  // namespace kv
