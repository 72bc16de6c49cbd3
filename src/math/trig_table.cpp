// Filling and lookup of the sine table.
#include "math/trig_table.h"

#include <cmath>

namespace kv {

namespace {
constexpr double kTwoPi = 6.283185307179586476925286766559;
}

void TrigTable::Fill() {
  for (int i = 0; i < kSteps; ++i) {
    entries_[i] = static_cast<float>(std::sin(i * kTwoPi / kSteps));
    entries_[kSteps + 1 + i] = static_cast<float>(std::cos(i * kTwoPi / kSteps));
  }
  entries_[kSteps] = 0.0f;
  entries_[kSize - 1] = 1.0f;
}

float TrigTable::TableSin(float x) const {
  if (!std::isfinite(x)) return 0.0f;  // no index can be made of it
  double wrapped = x - std::trunc(x / kTwoPi) * kTwoPi;
  if (wrapped < 0.0) wrapped += kTwoPi;
  int k = static_cast<int>(wrapped * kSteps / kTwoPi);
  // Exactly 2pi reaches entry 1000 (0); rounding can never reach past it.
  if (k < 0) k = 0;
  if (k > kSteps) k = kSteps;
  return entries_[k];
}

}  // namespace kv
