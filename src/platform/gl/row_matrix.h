// Products of the platform's row-vector 4x4 matrices, kept as 16 floats row by row.
#pragma once

namespace kv {

// out = a x b; out must not alias a or b.
inline void MultiplyRowMatrices(const float* a, const float* b, float* out) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) {
      float s = 0;
      for (int k = 0; k < 4; ++k) s += a[r * 4 + k] * b[k * 4 + c];
      out[r * 4 + c] = s;
    }
}

}  // namespace kv
