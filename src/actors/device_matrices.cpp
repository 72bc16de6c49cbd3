// View and orientation matrices through the float look-at and inverse.
#include "actors/device_matrices.h"

#include "platform/d3dx/d3dx_math.h"

namespace kv {
namespace {

Vector3f ToDevice(const Vec3& v) {
  return {v.x, v.y, v.z};
}

}  // namespace

Matrix CameraViewMatrix(const Transform& t) {
  const Vector3f eye = ToDevice(t.position);
  const Vector3f at = ToDevice(t.position + t.axisZ);
  Matrix view;
  MatrixLookAtLH(&view, eye, at, ToDevice(t.axisY));
  return view;
}

Matrix MeshOrientationMatrix(const Transform& t) {
  Matrix look, orientation;
  MatrixLookAtLH(&look, {0, 0, 0}, ToDevice(t.axisZ), ToDevice(t.axisY));
  // A look-at basis is a rotation, so the inverse exists unless the axes are degenerate;
  // then the look-at itself (all zero rows) is as good as anything.
  if (!MatrixInverse(&orientation, nullptr, look)) return look;
  return orientation;
}

}  // namespace kv
