// Placement of everything in the scene: an orthonormal basis, a position and
// a damped straight-line motion.
//
// Turned incrementally (about an axis, or so one vector points at a target)
// in 64-bit rotations and renormalised after every change. A plain value,
// copied whole when one object follows another. The view and orientation
// matrices derived from it are built by the D3DX stand-in from look_at.h.
// Depends on vec3.h and mat4d.h.
#pragma once

#include "math/vec3.h"

namespace kv {

struct Transform {
  bool enabled = false;          // an actor is drawn only while set
  bool alive = true;             // cleared when the actor has finished; its list deletes it
  Vec3 axisZ{0.0f, 0.0f, 1.0f};  // forward; the camera looks along it
  Vec3 axisY{0.0f, 1.0f, 0.0f};  // up
  Vec3 axisX{1.0f, 0.0f, 0.0f};  // side
  Vec3 position;
  float cruiseSpeed = 0.0f;    // vehicles' forward speed, units per second
  float motionDamping = 0.0f;  // fraction of motionSpeed lost per second
  float motionSpeed = 0.0f;    // units per second
  Vec3 motionDirection;        // unit direction of the damped motion

  // Every field back to the initial values above.
  void Reset() { *this = Transform{}; }

  // Turns the three axes about axis (any length) by angle radians, with the
  // rotation sense of MakeRotation: about +Y by t, axisX goes to (cos t, 0, sin t).
  void Rotate(Vec3 axis, float angle);

  // Turns the axes by the rotation carrying u onto the direction from
  // position to target, in one step. u is normally a copy of one of the axes.
  // A half turn comes out rolled; callers level with a second TurnToward of axisY.
  void TurnToward(Vec3 u, Vec3 target);

  void SetMotion(Vec3 direction, float speed, float damping);

  // Advances the damped motion; speeds below 5 stop before moving.
  void Move(float dt);
};

}  // namespace kv
