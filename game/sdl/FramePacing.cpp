#include "sdl/FramePacing.h"

#include <algorithm>
#include <cmath>

namespace kloss {
namespace {

// A report may be read up to this long after its blank (the loop reads them at its next tick,
// or after a long set-up); one further off comes from another clock than ours.
constexpr uint64_t kOldestReport = 2000000;
constexpr uint64_t kNewestReport = 10000;

}  // namespace

void BlankClock::Blank(uint64_t msc, uint64_t ust, uint64_t now) {
  const Report report{msc, ust};
  // One read long after its blank is still ours where it falls on the rhythm: the loop slept
  // while nothing was drawn, with the question open.
  const bool onRhythm =
      Steady() && msc > last_.Msc && ust > last_.Ust &&
      std::abs(static_cast<double>(ust - last_.Ust) / static_cast<double>(msc - last_.Msc) - period_) <= period_ / 8;
  if (ust > now + kNewestReport || (now - ust > kOldestReport && !onRhythm)) {
    Reset();
    return;
  }
  if (Steady() && msc > last_.Msc) {
    const double miss = std::abs(static_cast<double>(ust) - static_cast<double>(TimeOf(msc)));
    misses_[nextMiss_] = static_cast<uint32_t>(std::min(miss, 1e6));
    nextMiss_ = (nextMiss_ + 1) % static_cast<int>(misses_.size());
  }
  if (count_ > 0) {
    if (msc == last_.Msc && ust == last_.Ust) return;
    bool consistent = msc > last_.Msc && ust > last_.Ust;
    if (consistent && count_ >= 2) {
      // A blank's time may jitter by a millisecond or two (a timer clock counts whole ms), but a
      // display that changed its rate (60 to 75 Hz is 3.3 ms a blank) must be noticed.
      const double step = static_cast<double>(ust - last_.Ust) / static_cast<double>(msc - last_.Msc);
      consistent = std::abs(step - period_) <= period_ / 8 + 1000;
    }
    // One report off the rhythm is a blank reported late (a busy server); two in a row are a
    // clock that changed.
    if (!consistent && count_ >= 2 && ++strikes_ < 2) return;
    strikes_ = 0;
    if (!consistent) {
      // Another rhythm: how far blanks came from the old one says nothing of the new one's jitter.
      count_ = 0;
      misses_ = {};
    }
  }
  if (count_ == 0) {
    first_ = 0;
  } else if (count_ == static_cast<int>(reports_.size())) {
    first_ = (first_ + 1) % static_cast<int>(reports_.size());
    --count_;
  }
  reports_[(first_ + count_) % reports_.size()] = report;
  ++count_;
  last_ = report;
  // Measured over the longest stretch kept, but no longer than kSpan; enough reports are kept
  // for the clock to stay steady after a pause in the questions.
  while (count_ > kSteadyReports && ust - reports_[first_].Ust > kSpan) {
    first_ = (first_ + 1) % static_cast<int>(reports_.size());
    --count_;
  }
  if (count_ >= 2) {
    const Report& oldest = reports_[first_];
    period_ = static_cast<double>(ust - oldest.Ust) / static_cast<double>(msc - oldest.Msc);
  }
  double latest = 0;
  for (int i = 0; i < count_; ++i) {
    const Report& r = reports_[(first_ + i) % reports_.size()];
    latest = std::max(latest, static_cast<double>(r.Ust) - static_cast<double>(TimeOf(r.Msc)));
  }
  latestBy_ = static_cast<uint64_t>(latest);
}

void BlankClock::Counted(uint64_t coming, uint64_t msc, uint64_t ust) {
  if (!Steady()) return;
  const uint64_t at = TimeOf(coming);
  if (msc >= coming && ust + 500 < at)
    early_ = std::min(early_ + 1, 3);
  else if (ust + 500 >= at)
    early_ = std::max(early_ - 1, -3);
}

uint64_t BlankClock::Jitter() const { return *std::max_element(misses_.begin(), misses_.end()); }

bool BlankClock::Steady() const {
  return count_ >= kSteadyReports && period_ >= static_cast<double>(kFastestPeriod) &&
         period_ <= static_cast<double>(kSlowestPeriod);
}

uint64_t BlankClock::TimeOf(uint64_t msc) const {
  const double t = static_cast<double>(last_.Ust) +
                   (static_cast<double>(msc) - static_cast<double>(last_.Msc)) * period_;
  return t <= 0 ? 0 : static_cast<uint64_t>(t);
}

uint64_t BlankClock::FirstAt(uint64_t time) const {
  if (period_ <= 0) return last_.Msc + 1;
  const double n = std::ceil((static_cast<double>(time) - static_cast<double>(last_.Ust)) / period_);
  const double msc = static_cast<double>(last_.Msc) + n;
  return msc <= 0 ? 0 : static_cast<uint64_t>(msc);
}

void TickMargin::Took(uint64_t due, uint64_t sent) {
  // A tick that ran a level's set-up takes seconds; it says nothing of the next ones.
  const uint64_t took = sent > due ? sent - due : 0;
  if (took > BlankClock::kSlowestPeriod) return;
  took_[next_] = static_cast<uint32_t>(took);
  next_ = (next_ + 1) % static_cast<int>(took_.size());
  count_ = std::min(count_ + 1, static_cast<int>(took_.size()));
}

void TickMargin::Missed() { boost_ = std::min<uint32_t>(boost_ + 1000, 8000); }

void TickMargin::Made() { boost_ -= std::min<uint32_t>(boost_, 5); }

uint64_t TickMargin::Percentile(int percent) const {
  if (count_ == 0) return 0;
  std::array<uint32_t, 128> sorted = took_;
  const auto at = sorted.begin() + (count_ * percent) / 100;
  std::nth_element(sorted.begin(), at, sorted.begin() + count_);
  return *at;
}

uint64_t TickMargin::Margin(double period, uint64_t jitter) const {
  // The 95th percentile of the recent ticks, a quarter more, half a millisecond for the server
  // to take the frame, and as much as the blanks came off their predicted times of late;
  // never more than most of a period, or the bat would lag a frame.
  const uint64_t slow = Percentile(95);
  const uint64_t margin = std::max<uint64_t>(kLeast, slow + slow / 4 + 500 + jitter + boost_);
  return std::min<uint64_t>(margin, static_cast<uint64_t>(period * 0.6));
}

FramePacer::Plan FramePacer::Next(const BlankClock& clock, uint64_t now, int64_t margin, uint64_t grace) const {
  // Blanks within half a millisecond of the 15 ms mark count as on it: the measured period
  // jitters, and a display at 66.7 Hz must get a tick every refresh.
  constexpr uint64_t kOnTheMark = 500;
  const uint64_t earliest = nominal_ + kInterval;
  uint64_t target = clock.FirstAt(earliest > kOnTheMark ? earliest - kOnTheMark : 0);
  if (lastTarget_ != 0) target = std::max(target, lastTarget_ + 1);
  // A blank already gone: the next one, and the tick is late. One that is still to come is
  // tried for even when the tick woke late for it: the frame may still make it, and one that
  // comes just after it is that blank's frame all the same (within `grace`, for frames sent
  // at once).
  target = std::max(target, clock.FirstAt(now > grace ? now - grace : 0));
  const int64_t due = static_cast<int64_t>(clock.TimeOf(target)) - margin;
  return Plan{due > 0 ? static_cast<uint64_t>(due) : 0, target};
}

void FramePacer::Ticked(const BlankClock& clock, const Plan& plan) {
  // On the rhythm, or as late as the blank shown at asks: a late tick is not made up for.
  const double previous = static_cast<double>(clock.TimeOf(plan.Target)) - clock.Period();
  nominal_ = std::max(nominal_ + kInterval, previous <= 0 ? 0 : static_cast<uint64_t>(previous));
  lastTarget_ = std::max(lastTarget_, plan.Target);
}

void FramePacer::TickedAtOnce(uint64_t now) { nominal_ = now; }

}  // namespace kloss
