// The runtime library's linear congruential generator as a value.
//
// The state belongs to whoever owns the Rng (the scene), so a test or a
// --seed option can replay a scene exactly. No global generator exists.
// Depends on nothing.
#pragma once

#include <cstdint>

namespace kv {

class Rng {
 public:
  static constexpr int kRandMax = 32767;

  explicit Rng(std::uint32_t seed = 1) : state_(seed) {}

  void Seed(std::uint32_t seed) { state_ = seed; }
  std::uint32_t State() const { return state_; }

  // state = state * 214013 + 2531011 (mod 2^32); result = bits 16..30.
  int Rand() {
    state_ = state_ * 214013u + 2531011u;
    return static_cast<int>((state_ >> 16) & 0x7FFFu);
  }

  // lo + (Rand() mod (hi - lo)), in [lo, hi - 1]. hi <= lo would divide by
  // zero or go negative; it draws as usual and returns lo.
  int RandomInt(int lo, int hi) {
    const std::int64_t span = static_cast<std::int64_t>(hi) - lo;
    const int r = Rand();
    if (span <= 0) return lo;
    return static_cast<int>(lo + r % span);
  }

 private:
  std::uint32_t state_;
};

}  // namespace kv
