// The float device matrices derived from a Transform: the camera's view matrix and
// the orientation matrix that turns a mesh onto its frame.
//
// Built with the utility layer's left-handed look-at and inverse, so they are the
// exact float matrices the device receives. The double versions for the math
// layer's own use are in math/look_at.h. Depends on math/transform.h and d3dx_math.
#pragma once

#include "math/transform.h"
#include "platform/d3d_types.h"

namespace kv {

// Look-at with eye = position, target = position + axisZ, up = axisY.
Matrix CameraViewMatrix(const Transform& t);

// Inverse of the look-at from the origin toward axisZ with up axisY: a pure rotation
// whose rows are normalise(axisY x axisZ), axisZ x that, and axisZ, so the model's
// local +X, +Y, +Z land on the frame's side, up and forward.
Matrix MeshOrientationMatrix(const Transform& t);

}  // namespace kv
