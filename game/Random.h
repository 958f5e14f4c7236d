#pragma once
#include <cstdint>

namespace kloss {

// 32-bit linear congruential generator: the state is multiplied by 134775813 and increased
// by 1 before each draw; a draw below n is the upper half of the 64-bit product state * n.
class Random {
 public:
  void Seed(uint32_t seed) { state_ = seed; }
  uint32_t State() const { return state_; }
  uint32_t Below(uint32_t n) {
    state_ = state_ * 134775813u + 1u;
    return static_cast<uint32_t>((static_cast<uint64_t>(state_) * n) >> 32);
  }

 private:
  uint32_t state_ = 0;
};

}  // namespace kloss
