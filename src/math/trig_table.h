// Sine lookup table: 1000 sine steps per turn plus a cosine half.
//
// Entries 0..999 hold sin(i * 2pi / 1000), 1000 holds 0, 1001..2000 hold
// cos(i * 2pi / 1000), 2001 holds 1. Only TableSin reads it, and only the sine
// half. Filled on construction; Fill() exists for the one-time start-up that
// refills it. Owned by the scene. Depends on nothing.
#pragma once

#include <array>

namespace kv {

class TrigTable {
 public:
  static constexpr int kSize = 2002;
  static constexpr int kSteps = 1000;

  TrigTable() { Fill(); }

  void Fill();

  // Sine of x radians from the table, truncating to the step below.
  float TableSin(float x) const;

  // Entry i, or 0 for an index outside the table.
  float Entry(int i) const { return i >= 0 && i < kSize ? entries_[i] : 0.0f; }

 private:
  std::array<float, kSize> entries_{};
};

}  // namespace kv
