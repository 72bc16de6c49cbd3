// Turning and moving a Transform.
#include "math/transform.h"

#include <cmath>

#include "math/mat4d.h"

namespace kv {

namespace {

void ApplyRotation(Transform& t, const Mat4d& r) {
  t.axisZ = Normalize(TransformPoint(t.axisZ, r));
  t.axisY = Normalize(TransformPoint(t.axisY, r));
  t.axisX = Normalize(TransformPoint(t.axisX, r));
}

// Keeps a rotation axis defined when the vectors it comes from are parallel.
constexpr float kNudge = 0.0001f;

}  // namespace

void Transform::Rotate(Vec3 axis, float angle) {
  ApplyRotation(*this, MakeRotation(axis, static_cast<double>(angle)));
}

void Transform::TurnToward(Vec3 u, Vec3 target) {
  const Vec3 d = Normalize(target - position);
  Vec3 w = d;
  if (w.y == 0.0f) w.y = kNudge;
  w += Vec3(kNudge, kNudge, kNudge);

  Vec3 a = Normalize(Cross(w, u));
  if (a.y == 0.0f) a.y = kNudge;
  a += Vec3(kNudge, kNudge, kNudge);

  // u is deliberately not normalised; a dot product rounded past +-1 gives NaN
  // and the range test below then leaves the frame alone.
  const float angle = std::acos(Dot(d, u));
  if (!(angle > -6.3f && angle < 6.3f)) return;
  ApplyRotation(*this, MakeRotation(a, static_cast<double>(angle)));
}

void Transform::SetMotion(Vec3 direction, float speed, float damping) {
  motionDirection = Normalize(direction);
  motionSpeed = speed;
  motionDamping = damping;
}

void Transform::Move(float dt) {
  if (motionSpeed < 5.0f) motionSpeed = 0.0f;
  position += motionDirection * (motionSpeed * dt);
  motionSpeed -= dt * motionDamping * motionSpeed;
}

}  // namespace kv
