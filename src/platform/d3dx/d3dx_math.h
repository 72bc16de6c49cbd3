// Float matrix helpers for the device layer: row-vector convention (v' = v * M),
// left-handed coordinates, as the device's transform states expect.
//
// Each function writes its result through the first argument and returns it, so calls
// can be nested. Depends only on the device value types.
#pragma once

#include "platform/d3d_types.h"

namespace kv {

Matrix* MatrixIdentity(Matrix* out);

// Perspective projection: fovY in radians, aspect = width / height, depth mapped to [0, 1].
Matrix* MatrixPerspectiveFovLH(Matrix* out, float fovY, float aspect, float zn, float zf);

// View matrix looking from eye towards at, with up as the rough up direction.
Matrix* MatrixLookAtLH(Matrix* out, const Vector3f& eye, const Vector3f& at, const Vector3f& up);

Matrix* MatrixScaling(Matrix* out, float sx, float sy, float sz);
Matrix* MatrixTranslation(Matrix* out, float x, float y, float z);

// out = a * b: a vector is transformed by a first, then by b. out may alias a or b.
Matrix* MatrixMultiply(Matrix* out, const Matrix& a, const Matrix& b);

// Inverse of m. Returns nullptr (and leaves *out alone) when m is singular; the
// determinant is stored when determinant is not null.
Matrix* MatrixInverse(Matrix* out, float* determinant, const Matrix& m);

// Unit vector in the direction of v; the zero vector stays zero. out may alias v.
Vector3f* Vec3Normalize(Vector3f* out, const Vector3f& v);

// v' = (x, y, z, 1) * m, divided by w when w is not 1.
Vector3f Vec3TransformCoord(const Vector3f& v, const Matrix& m);
// Direction transform: (x, y, z, 0) * m.
Vector3f Vec3TransformNormal(const Vector3f& v, const Matrix& m);

}  // namespace kv
