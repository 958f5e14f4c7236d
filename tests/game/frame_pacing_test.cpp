// Pacing ticks by the display's blanks: the blank clock learnt from the server's reports, the
// tick rule on it (one tick a refresh up to 66.7 Hz, 15 ms apart above, never two frames for
// one blank, late ticks not made up) and the margin a tick keeps before its blank.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "sdl/FramePacing.h"

namespace kloss {
namespace {

constexpr uint64_t kStart = 5000000000;  // the monotonic clock is far from 0 in practice

// A display whose blank m comes at m times the period, give or take `jitter` µs (alternating).
struct Display {
  double period;
  uint64_t jitter = 0;
  uint64_t TimeOf(uint64_t msc) const {
    const double t = static_cast<double>(msc) * period;
    return static_cast<uint64_t>(t) + ((msc % 2) ? jitter : 0);
  }
  uint64_t FirstMsc() const { return static_cast<uint64_t>(std::ceil(static_cast<double>(kStart) / period)); }
};

// Feeds `count` blanks from `first` on, each read right after it came.
void Learn(BlankClock& clock, const Display& display, uint64_t first, int count) {
  for (uint64_t m = first; m < first + count; ++m) clock.Blank(m, display.TimeOf(m), display.TimeOf(m) + 200);
}

TEST(BlankClock, LearnsThePeriodAndPredictsTheBlanks) {
  for (double hz : {50.0, 60.0, 75.0, 144.0}) {
    const Display display{1e6 / hz, 300};
    BlankClock clock;
    const uint64_t first = display.FirstMsc();
    Learn(clock, display, first, BlankClock::kSteadyReports - 1);
    EXPECT_FALSE(clock.Steady()) << hz << " Hz: too few reports yet";
    Learn(clock, display, first + BlankClock::kSteadyReports - 1, 60);
    ASSERT_TRUE(clock.Steady()) << hz;
    EXPECT_NEAR(clock.Period(), display.period, display.period * 0.01) << hz;
    const uint64_t later = clock.LastMsc() + 30;
    EXPECT_NEAR(static_cast<double>(clock.TimeOf(later)), static_cast<double>(display.TimeOf(later)), 600.0) << hz;
    // The first blank at or after a time halfway between two blanks is the second of them.
    const uint64_t between = (display.TimeOf(later) + display.TimeOf(later + 1)) / 2;
    EXPECT_EQ(clock.FirstAt(between), later + 1) << hz;
  }
}

TEST(BlankClock, NoClockToPaceBy) {
  struct Case {
    const char* what;
    double period;
    uint64_t readLate;  // how long after each blank its report is read
  };
  const std::vector<Case> cases = {
      {"a window on no monitor: one blank a second", 1e6, 100},
      {"a clock that crawls: 20 a second", 50001, 100},
      {"a clock of another machine", 16667, 3000000000},
  };
  for (const Case& c : cases) {
    BlankClock clock;
    const Display display{c.period};
    for (uint64_t m = display.FirstMsc(); m < display.FirstMsc() + 20; ++m)
      clock.Blank(m, display.TimeOf(m), display.TimeOf(m) + c.readLate);
    EXPECT_FALSE(clock.Steady()) << c.what;
  }
}

TEST(BlankClock, AReportReadLongAfterItsBlankIsKeptOnTheRhythm) {
  const Display display{16667};
  struct Case {
    const char* what;
    uint64_t after;  // blanks after the last report
    int64_t off;     // µs off the rhythm
    bool kept;
  };
  const std::vector<Case> cases = {
      {"read a minute late, on the rhythm", 1, 0, true},
      {"a blank a minute after the last, read at once", 3600, 0, true},
      {"read a minute late, off the rhythm", 1, 5000, false},
  };
  for (const Case& c : cases) {
    BlankClock clock;
    Learn(clock, display, display.FirstMsc(), 10);
    const uint64_t m = clock.LastMsc() + c.after;
    const uint64_t at = static_cast<uint64_t>(static_cast<int64_t>(display.TimeOf(m)) + c.off);
    clock.Blank(m, at, display.TimeOf(clock.LastMsc() + 3600));
    EXPECT_EQ(clock.Steady(), c.kept) << c.what;
    EXPECT_EQ(clock.LastMsc() == m, c.kept) << c.what;
  }
}

TEST(BlankClock, OneLateReportIsForgivenTwoChangeTheClock) {
  const Display display{16667};
  BlankClock clock;
  uint64_t m = display.FirstMsc();
  Learn(clock, display, m, 10);
  m += 10;
  // One report 6 ms late (a busy server), then the rhythm again.
  clock.Blank(m, display.TimeOf(m) + 6000, display.TimeOf(m) + 6100);
  EXPECT_TRUE(clock.Steady());
  Learn(clock, display, m + 1, 3);
  m += 4;
  EXPECT_TRUE(clock.Steady());
  EXPECT_NEAR(clock.Period(), 16667, 200);
  // The display turns to 75 Hz: the old period is dropped and the new one learnt.
  const Display faster{13333};
  const uint64_t base = display.TimeOf(m - 1);  // the last blank reported
  for (int i = 0; i < 2; ++i) clock.Blank(m + i, base + (i + 1) * 13333, base + (i + 1) * 13333 + 100);
  EXPECT_FALSE(clock.Steady()) << "two reports off the rhythm start the learning anew";
  for (int i = 2; i < 8; ++i) clock.Blank(m + i, base + (i + 1) * 13333, base + (i + 1) * 13333 + 100);
  EXPECT_TRUE(clock.Steady());
  EXPECT_NEAR(clock.Period(), faster.period, 50);
}

TEST(BlankClock, TheJitterIsTheCurrentRhythmsOwn) {
  const Display display{16667, 300};
  struct Case {
    const char* what;
    bool reset;      // the clock is forgotten (blanks stopped, another display) ...
    uint64_t shift;  // ... or the blanks move by this many µs (a display that restarts them)
  };
  const std::vector<Case> cases = {
      {"a display that restarts its blanks 8 ms later", false, 8000},
      {"a clock forgotten after a busy server's late report", true, 0},
  };
  for (const Case& c : cases) {
    BlankClock clock;
    uint64_t m = display.FirstMsc();
    Learn(clock, display, m, 40);
    m += 40;
    EXPECT_LE(clock.Jitter(), 400u) << c.what << ": the steady display's own jitter";
    if (c.reset) {
      clock.Blank(m, display.TimeOf(m) + 6000, display.TimeOf(m) + 6100);  // forgiven, but counted
      ++m;
      EXPECT_GE(clock.Jitter(), 5000u) << c.what;
      clock.Reset();
    }
    for (int i = 0; i < 10; ++i, ++m) {
      const uint64_t at = display.TimeOf(m) + c.shift;
      clock.Blank(m, at, at + 200);
    }
    ASSERT_TRUE(clock.Steady()) << c.what;
    EXPECT_LE(clock.Jitter(), 400u) << c.what << ": the blanks before the change count no more";
  }
}

TEST(BlankClock, AnAnswerBeforeTheBlankMeansACountThatTurnsEarly) {
  const Display display{16667};
  BlankClock clock;
  Learn(clock, display, display.FirstMsc(), 10);
  const uint64_t coming = clock.LastMsc() + 1;
  const uint64_t at = clock.TimeOf(coming);
  EXPECT_FALSE(clock.CountsEarly());
  clock.Counted(coming, coming, at - 5000);  // answered at once, 5 ms before the blank
  EXPECT_TRUE(clock.CountsEarly());
  // A display's own count answers at the blank: the votes turn back.
  for (int i = 0; i < 2; ++i) clock.Counted(coming, coming, at + 100);
  EXPECT_FALSE(clock.CountsEarly());
  for (int i = 0; i < 3; ++i) clock.Counted(coming, coming, at - 6000);
  EXPECT_TRUE(clock.CountsEarly());
  clock.Reset();
  EXPECT_FALSE(clock.CountsEarly()) << "another clock is judged anew";
}

TEST(TickMargin, FromTheRecentTicksWithRoomForLateFrames) {
  TickMargin margin;
  EXPECT_EQ(margin.Margin(16667), TickMargin::kLeast) << "nothing measured yet";
  for (int i = 0; i < 128; ++i) margin.Took(1000000, 1000000 + 200);
  EXPECT_EQ(margin.Margin(16667), TickMargin::kLeast) << "fast ticks keep the least margin";
  EXPECT_EQ(margin.Usual(), 200u);
  for (int i = 0; i < 128; ++i) margin.Took(1000000, 1000000 + (i % 10 == 0 ? 2000 : 200));
  EXPECT_EQ(margin.Margin(16667), 2000 + 500 + 500) << "the slow tenth sets it, a quarter more and the server's half ms";
  EXPECT_EQ(margin.Margin(16667, 1000), 4000u) << "blanks that come off their time add their spread";
  margin.Took(1000000, 1000000 + 4000000);
  EXPECT_EQ(margin.Margin(16667), 3000u) << "a tick that ran a level's set-up says nothing";
  margin.Missed();
  EXPECT_EQ(margin.Margin(16667), 4000u);
  for (int i = 0; i < 200; ++i) margin.Made();
  EXPECT_EQ(margin.Margin(16667), 3000u) << "frames on time wear the boost off";
  for (int i = 0; i < 128; ++i) margin.Took(1000000, 1000000 + 9000);
  EXPECT_EQ(margin.Margin(16667), 10000u) << "never most of a period: the bat would lag a frame";
}

// Runs the pacer against a display: each tick starts when it is due (plus `late` µs) and its
// frame is shown at the blank it aims at. Returns the blanks shown at, in order.
std::vector<uint64_t> RunAgainst(const Display& display, double seconds, uint64_t late = 0) {
  BlankClock clock;
  Learn(clock, display, display.FirstMsc(), 10);
  FramePacer pacer;
  std::vector<uint64_t> shown;
  uint64_t now = display.TimeOf(clock.LastMsc()) + 300;
  const uint64_t end = now + static_cast<uint64_t>(seconds * 1e6);
  while (now < end) {
    const FramePacer::Plan plan = pacer.Next(clock, now, 1000);
    now = std::max(now, plan.Due) + late;
    const FramePacer::Plan ran = pacer.Next(clock, now, 1000);
    pacer.Ticked(clock, ran);
    shown.push_back(ran.Target);
    // The blank's report arrives with it and is read at the next tick.
    if (ran.Target > clock.LastMsc()) clock.Blank(ran.Target, display.TimeOf(ran.Target), now + 100);
    now += 100;
  }
  return shown;
}

TEST(FramePacer, ATickPerRefreshUpTo66HzAndFifteenMsApartAbove) {
  struct Case {
    double hz;
    double ticksPerSecond;
  };
  const std::vector<Case> cases = {{50, 50}, {60, 60}, {66.6, 66.6}, {75, 66.67}, {120, 66.67}, {144, 66.67}};
  for (const Case& c : cases) {
    const Display display{1e6 / c.hz, 200};
    const std::vector<uint64_t> shown = RunAgainst(display, 10);
    EXPECT_NEAR(shown.size() / 10.0, c.ticksPerSecond, c.ticksPerSecond * 0.01) << c.hz << " Hz";
    std::map<uint64_t, int> perBlank;
    for (uint64_t m : shown) ++perBlank[m];
    for (const auto& [m, n] : perBlank) ASSERT_EQ(n, 1) << c.hz << " Hz: two frames for blank " << m;
    // Counted in blanks times the period, k ticks span at least k - 1 times 15 ms, less the one
    // period that the first frame's wait for its blank may save (a ms of jitter aside).
    for (size_t i = 1; i < shown.size(); ++i) {
      for (size_t k = i > 8 ? i - 8 : 0; k < i; ++k) {
        ASSERT_GE((shown[i] - shown[k]) * display.period + display.period,
                  static_cast<double>(i - k) * FramePacer::kInterval - 1000.0)
            << c.hz << " Hz, ticks " << k << " to " << i;
      }
    }
    if (c.hz <= 66.7) {
      for (size_t i = 1; i < shown.size(); ++i) ASSERT_EQ(shown[i], shown[i - 1] + 1) << c.hz << " Hz: a refresh without a tick";
    }
  }
}

TEST(FramePacer, LateTicksAreNotMadeUpAndNeverShareABlank) {
  const Display display{16667};
  // Each tick 20 ms late: more than a period, so every other blank is lost, none doubled.
  const std::vector<uint64_t> shown = RunAgainst(display, 5, 20000);
  EXPECT_LT(shown.size(), 5 * 60 / 2 + 5);
  for (size_t i = 1; i < shown.size(); ++i) ASSERT_GT(shown[i], shown[i - 1]);
}

TEST(FramePacer, TheTickStartsItsMarginBeforeTheBlank) {
  const Display display{16667};
  BlankClock clock;
  Learn(clock, display, display.FirstMsc(), 10);
  FramePacer pacer;
  const uint64_t last = clock.LastMsc();
  const uint64_t now = display.TimeOf(last) + 500;
  const FramePacer::Plan plan = pacer.Next(clock, now, 1500);
  EXPECT_EQ(plan.Target, last + 1);
  EXPECT_NEAR(static_cast<double>(plan.Due), static_cast<double>(clock.TimeOf(last + 1)) - 1500, 1);
  // Woken after that blank: the next one, unless it is within the grace of frames sent at once.
  const uint64_t after = clock.TimeOf(last + 1) + 300;
  EXPECT_EQ(pacer.Next(clock, after, 1500).Target, last + 2);
  EXPECT_EQ(pacer.Next(clock, after, 1500, 4000).Target, last + 1);
}

}  // namespace
}  // namespace kloss
