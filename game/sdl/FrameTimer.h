#pragma once
// The frame timer's rhythm: a tick at least 15 ms after the last one, missed ticks not made up.
#include <algorithm>
#include <cstdint>

namespace kloss {

class FrameTimer {
 public:
  static constexpr uint32_t kInterval = 15;

  // The first tick is due at once, so the first frame follows the display set-up directly.
  void Enable(uint32_t now) {
    enabled_ = true;
    last_ = now - kInterval;
  }
  bool Enabled() const { return enabled_; }
  // Clock value at which the last tick started.
  uint32_t LastTick() const { return last_; }

  // When a tick is due at `now`, starts it and returns its lag count (elapsed time over the
  // interval, at least 1); otherwise returns 0. Clock values wrap at 2^32.
  int Poll(uint32_t now) {
    if (!enabled_) return 0;
    const uint32_t since = now - last_;
    if (since < kInterval) return 0;
    last_ = now;
    return static_cast<int>(std::max<uint32_t>(1, std::min<uint32_t>(since / kInterval, 1u << 30)));
  }

  // Starts a tick at `now` whatever the time since the last (the display's blanks pace them);
  // returns its lag count.
  int Force(uint32_t now) {
    const uint32_t since = now - last_;
    last_ = now;
    return static_cast<int>(std::max<uint32_t>(1, std::min<uint32_t>(since / kInterval, 1u << 30)));
  }

  // Milliseconds from `now` until the next tick is due (0 when it is due already).
  uint32_t Wait(uint32_t now) const {
    const uint32_t since = now - last_;
    return since >= kInterval ? 0 : kInterval - since;
  }

 private:
  bool enabled_ = false;
  uint32_t last_ = 0;
};

}  // namespace kloss
