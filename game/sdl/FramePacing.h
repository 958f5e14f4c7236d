#pragma once
// Ticks in step with the display's vertical blanks. The display reports blanks as (count, time)
// pairs; BlankClock learns their period from them, FramePacer picks the blank each tick's frame
// is shown at and when the tick must start to make it, and TickMargin measures how long before
// its blank a tick must start. Times are microseconds on the monotonic clock. No SDL, no X.
#include <array>
#include <cstdint>

namespace kloss {

// The display's blanks as reported: learns their period while they come steadily.
class BlankClock {
 public:
  // Blanks further apart than this are no clock to pace a game by (a window on no monitor gets
  // one a second; a blanked screen none at all): the game then keeps its own 15 ms timer.
  static constexpr uint64_t kSlowestPeriod = 50000;
  static constexpr uint64_t kFastestPeriod = 2000;
  // Consecutive consistent reports before the clock is trusted.
  static constexpr int kSteadyReports = 4;

  // A blank the display reported: its count (MSC) and its time (UST), read at `now`. A report
  // from another clock (a time far from ours) or out of order starts the learning anew.
  void Blank(uint64_t msc, uint64_t ust, uint64_t now);
  // The server's answer to a question about blank `coming`, asked well before it (between two
  // blanks): its count `msc` and time `ust`. A display counts a blank as it comes and answers
  // then. The X server's timer clock (a virtual screen) rounds the time to the nearest blank:
  // its count turns half a period early, it answers at once, and it takes a frame aimed at the
  // coming blank for late in that half. There frames are sent at once just before their blank,
  // as late as the tick allows, rather than half a period early: a virtual screen does not tear.
  void Counted(uint64_t coming, uint64_t msc, uint64_t ust);
  bool CountsEarly() const { return early_ > 0; }
  // The answers agree, one way or the other.
  bool CountKnown() const { return early_ == 3 || early_ == -3; }
  // Forgets what it learnt: blanks stopped coming, or the window moved to another display.
  void Reset() {
    count_ = 0;
    early_ = 0;
    strikes_ = 0;
    misses_ = {};
  }

  // Enough consistent reports of a period between the fastest and the slowest.
  bool Steady() const;
  // Microseconds between blanks (valid while steady).
  double Period() const { return period_; }
  // The predicted time of blank `msc`.
  uint64_t TimeOf(uint64_t msc) const;
  // The first blank at or after `time`.
  uint64_t FirstAt(uint64_t time) const;
  // The latest blank reported, and its time.
  uint64_t LastMsc() const { return last_.Msc; }
  uint64_t LastTime() const { return last_.Ust; }
  // How far the recent blanks came from where the clock put them (µs, the largest of late).
  uint64_t Jitter() const;
  // How much later than TimeOf the latest of the kept blanks came: a timer clock fires each
  // blank at most this late, and often earlier.
  uint64_t LatestBy() const { return latestBy_; }

 private:
  struct Report {
    uint64_t Msc = 0, Ust = 0;
  };
  // The oldest report kept: the period is measured over the longest stretch at hand, so one
  // report's jitter hardly moves it. Older ones are let go so a changed rate is learnt anew.
  static constexpr uint64_t kSpan = 2000000;
  std::array<Report, 16> reports_{};
  int count_ = 0;  // consistent reports in reports_, the newest at (first_ + count_ - 1) % size
  int first_ = 0;
  Report last_;
  double period_ = 0;
  uint64_t latestBy_ = 0;
  int strikes_ = 0;  // reports off the rhythm in a row
  int early_ = 0;  // answers for (above 0) or against the early turn, within -3..3
  std::array<uint32_t, 32> misses_{};  // distances of the recent blanks from their predicted times
  int nextMiss_ = 0;
};

// How long before the blank it aims at a tick must start so that its frame is shown there:
// the time from the tick's due time to its frame's send, as measured over the recent ticks,
// with room for the ones a little slower, and more after each frame that came too late.
class TickMargin {
 public:
  static constexpr uint64_t kLeast = 1000;

  // A tick due at `due` sent its frame at `sent`.
  void Took(uint64_t due, uint64_t sent);
  // A frame was shown after the blank it aimed at.
  void Missed();
  // A frame was shown at the blank it aimed at.
  void Made();
  // The margin for a display with blanks `period` apart, whose blanks came up to `jitter` off
  // their predicted times.
  uint64_t Margin(double period, uint64_t jitter = 0) const;
  // For frames sent at once (a clock that turns early), which need only reach the screen at
  // the blank, not be queued for it: the time a tick takes to send its frame, as usual.
  uint64_t Usual() const { return Percentile(50); }

 private:
  uint64_t Percentile(int percent) const;

  std::array<uint32_t, 128> took_{};
  int count_ = 0;
  int next_ = 0;
  uint32_t boost_ = 0;  // added after late frames, worn off by frames on time
};

// The tick rule with a real blank: a tick at least 15 ms after the last, counted in blanks times
// their period, never two frames for one blank, and missed ticks not made up. At 66.7 Hz and
// below that is a tick per refresh; above it ticks stay 15 ms apart and each frame is shown at
// the next blank.
class FramePacer {
 public:
  static constexpr uint64_t kInterval = 15000;

  struct Plan {
    uint64_t Due = 0;     // when the tick should start
    uint64_t Target = 0;  // the blank its frame is shown at
  };
  // The next tick after the last one, as late before its blank as `margin` allows, but never a
  // blank gone by at `now` more than `grace` ago.
  Plan Next(const BlankClock& clock, uint64_t now, int64_t margin, uint64_t grace = 0) const;
  // A tick ran for `plan`'s blank (or one was shown at `target` outside the ticks).
  void Ticked(const BlankClock& clock, const Plan& plan);
  // A frame aims at blank `target`: the next must aim later.
  void Aimed(uint64_t target) {
    if (target > lastTarget_) lastTarget_ = target;
  }
  // A frame shown at once, without a blank: the rhythm goes on from `now`.
  void TickedAtOnce(uint64_t now);
  // The latest blank a frame aims at: the next one must aim later.
  uint64_t LastTarget() const { return lastTarget_; }

 private:
  uint64_t nominal_ = 0;     // the tick's place on the 15 ms rhythm, on the display's clock
  uint64_t lastTarget_ = 0;  // 0: none yet
};

}  // namespace kloss
