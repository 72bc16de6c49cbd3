// View and orientation arithmetic for a Transform, in plain functions.
//
// The left-handed look-at basis (z toward the target, x = up x z, y = z x x),
// the view matrix built from it, the rigid inverse, and the orientation
// matrix whose rows are a frame's side, up and forward axes. Results are
// double Mat4d in the row-vector convention; the float device matrices are
// made from these by the D3DX stand-in. Depends on vec3.h, mat4d.h, transform.h.
#pragma once

#include "math/mat4d.h"
#include "math/transform.h"
#include "math/vec3.h"

namespace kv {

// Rows of a rotation: local +X, +Y, +Z in world space.
struct Basis3 {
  Vec3 xAxis, yAxis, zAxis;
};

// Unit length, or the zero vector for a zero input (no length floor here:
// this is the look-at arithmetic, not the scene's Normalize).
Vec3 UnitOrZero(Vec3 v);

// z = unit(at - eye), x = unit(up x z), y = z x x.
Basis3 LookAtBasisLH(Vec3 eye, Vec3 at, Vec3 up);

// Left-handed view matrix: columns 1..3 are the basis axes, row 4 is
// (-x.eye, -y.eye, -z.eye, 1).
Mat4d LookAtLH(Vec3 eye, Vec3 at, Vec3 up);

// Matrix whose rows 1..3 are the basis axes (row 4 = (0, 0, 0, 1)).
Mat4d RowsToMatrix(const Basis3& rows);

// Transpose of the upper 3x3, which inverts a pure rotation.
Mat4d TransposeRotation(const Mat4d& m);

// Inverse of a rotation followed by a translation in row 4:
// rotation transposed, translation -t * R^T.
Mat4d InverseRigid(const Mat4d& m);

// The camera's view: eye position, looking at position + axisZ, up axisY.
Mat4d ViewMatrix(const Transform& t);

// Inverse of the look-at from the origin toward axisZ with up axisY: rows
// x' = unit(axisY x axisZ), y' = axisZ' x x', z' = unit(axisZ), so a model's
// local +X, +Y, +Z map onto the frame's side, up and forward.
Mat4d OrientationMatrix(const Transform& t);

}  // namespace kv
