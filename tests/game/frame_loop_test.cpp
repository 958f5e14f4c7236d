// The message loop's timing against a simulated display: which tick runs and when, which blank
// its frame aims at, where the loop sleeps (until the next tick, events left for it, or until an
// event while nothing could change), and that it never asks to sleep into the past: never spins.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "sdl/FrameLoop.h"

namespace kloss {
namespace {

constexpr uint64_t kStart = 5000000000;

// Drives a FrameLoop as the media layer does, against a display whose blank m comes at m times
// `period` (no blanks at all when `period` is 0). The blank asked for is reported at the pass
// after it came, as the server's answer is read.
struct Rig {
  explicit Rig(double period, bool composited = false) : period(period) {
    scene.Blanks = period > 0;
    scene.Composited = composited;
    loop.Enable(now);
  }
  uint64_t BlankTime(uint64_t m) const { return static_cast<uint64_t>(static_cast<double>(m) * period); }
  uint64_t BlankAfter(uint64_t t) const { return static_cast<uint64_t>(std::floor(static_cast<double>(t) / period)) + 1; }

  // One pass at `now`: the answers that came, then the loop's step. A tick takes `tickTime` µs and
  // presents its frame (unless `present` is false); a sleep lasts until the step's time, or
  // `wakeAt` when an event comes earlier.
  FrameLoop::Step Pass(uint64_t wakeAt = UINT64_MAX) {
    if (asked != 0 && BlankTime(asked) <= now) {
      loop.Clock().Blank(asked, BlankTime(asked), now);
      asked = 0;
    }
    const FrameLoop::Step step = loop.Next(now, scene);
    if (step.AskBlank && asked == 0) asked = BlankAfter(now);
    if (step.AskCountOf != 0) {
      countsAsked.push_back(now);
      loop.Clock().Counted(step.AskCountOf, step.AskCountOf, BlankTime(step.AskCountOf) + 100);
    }
    if (step.Tick) {
      ticks.push_back(now);
      now += tickTime / 2;
      const FrameLoop::Aim aim = loop.AimFrame(now, scene);
      aims.push_back(aim.Target);
      if (present) loop.Presented();
      now += tickTime - tickTime / 2;
      loop.Ticked(now);
      return step;
    }
    EXPECT_TRUE(step.Until == FrameLoop::kForever || step.Until > now) << "a sleep into the past is a spin";
    const uint64_t until = std::min(step.Until, wakeAt);
    if (until == FrameLoop::kForever) {
      ++rests;
      return step;
    }
    now = std::max(now + 1, until);
    return step;
  }
  // Runs passes until `end`, or until the loop sleeps until an event.
  void RunUntil(uint64_t end) {
    while (now < end)
      if (Rests(Pass())) return;
  }
  static bool Rests(const FrameLoop::Step& step) { return !step.Tick && step.Until == FrameLoop::kForever; }

  double period;
  FrameLoop loop;
  FrameLoop::Scene scene;
  uint64_t now = kStart;
  uint64_t tickTime = 400;
  bool present = true;
  uint64_t asked = 0;
  int rests = 0;
  std::vector<uint64_t> ticks;
  std::vector<uint64_t> aims;
  std::vector<uint64_t> countsAsked;
};

TEST(FrameLoop, WhichTickRunsAndWhen) {
  struct Case {
    const char* what;
    double hz;  // 0: no blanks to be had
    bool composited;
    double ticksPerSecond;
    bool atBlanks;  // each frame aims at its own blank, in turn
  };
  const std::vector<Case> cases = {
      {"no Present: 15 ms apart, shown at once", 0, false, 66.67, false},
      {"50 Hz", 50, false, 50, true},
      {"60 Hz", 60, false, 60, true},
      {"60 Hz, composited", 60, true, 60, true},
      {"75 Hz: 15 ms apart", 75, false, 66.67, false},
      {"144 Hz, composited", 144, true, 66.67, false},
  };
  for (const Case& c : cases) {
    Rig rig(c.hz > 0 ? 1e6 / c.hz : 0, c.composited);
    rig.RunUntil(kStart + 1000000);  // learning the clock
    const size_t from = rig.ticks.size();
    rig.RunUntil(kStart + 11000000);
    const size_t n = rig.ticks.size() - from;
    // Without blanks the 15 ms count whole milliseconds of the clock.
    EXPECT_NEAR(n / 10.0, c.ticksPerSecond, c.ticksPerSecond * (c.hz > 0 ? 0.01 : 0.03)) << c.what;
    for (size_t i = from + 1; i < rig.ticks.size(); ++i) {
      ASSERT_GE(rig.ticks[i] - rig.ticks[i - 1], c.hz > 0 ? 1e6 / c.hz - 2500 : 14001.0) << c.what << ", tick " << i;
      if (c.hz == 0) {
        ASSERT_EQ(rig.aims[i], 0u) << c.what;
        continue;
      }
      ASSERT_GT(rig.aims[i], rig.aims[i - 1]) << c.what << ": two frames for one blank";
      if (c.atBlanks) {
        ASSERT_EQ(rig.aims[i], rig.aims[i - 1] + 1) << c.what << ": a refresh without a frame";
      }
      // Started before its blank by the margin, never after it.
      const uint64_t blank = rig.BlankTime(rig.aims[i]);
      ASSERT_LT(rig.ticks[i], blank) << c.what;
      ASSERT_GT(rig.ticks[i] + 1e6 / c.hz * 0.6 + 1, blank) << c.what << ": too early, the bat would lag";
    }
    EXPECT_EQ(rig.rests, 0) << c.what << ": a game that is not settled never rests";
  }
}

TEST(FrameLoop, TheCountIsAskedBetweenTwoBlanksAndSeldom) {
  Rig rig(16667);
  rig.RunUntil(kStart + 10000000);
  ASSERT_GE(rig.countsAsked.size(), 4u);
  EXPECT_LE(rig.countsAsked.size(), 10u);
  for (uint64_t at : rig.countsAsked) {
    const uint64_t next = rig.BlankTime(rig.BlankAfter(at));
    EXPECT_GE(next - at, 16667 * 0.15 - 1) << "too near the blank";
    EXPECT_LE(next - at, 16667 * 0.4 + 1) << "too near the last blank";
  }
}

TEST(FrameLoop, WhereItSleeps) {
  struct Case {
    const char* what;
    bool enabled, active, settled, presented, happened;
    bool rests;  // sleeps until an event, asking nothing of the display
  };
  const std::vector<Case> cases = {
      {"the timer not started", false, true, true, true, false, true},
      {"the window without the focus", true, false, false, true, false, true},
      {"settled, the last frame on screen", true, true, true, true, false, true},
      {"settled, but the last frame never shown (no display)", true, true, true, false, false, false},
      {"settled, but an event came since the last frame", true, true, true, true, true, false},
      {"not settled (the pointer moved, the ball flies)", true, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    for (double period : {0.0, 16667.0}) {
      const std::string what = std::string(c.what) + (period > 0 ? ", 60 Hz" : ", no blanks");
      Rig rig(period);
      rig.RunUntil(kStart + 500000);
      FrameLoop fresh;
      FrameLoop& loop = c.enabled ? rig.loop : fresh;
      rig.present = c.presented;
      // One tick in the case's conditions, then the question.
      while (c.enabled && !rig.Pass().Tick) {
      }
      rig.scene.Active = c.active;
      rig.scene.Settled = c.settled;
      if (c.happened) loop.Happened();
      // Followed to the time the next tick is due (within a refresh): a tick, or a rest.
      const uint64_t by = rig.now + 16667;
      FrameLoop::Step step = loop.Next(rig.now, rig.scene);
      bool eventsWait = true;
      while (!step.Tick && step.Until <= by) {
        eventsWait = eventsWait && !step.WakeOnEvents;
        rig.now = step.Until;
        step = loop.Next(rig.now, rig.scene);
      }
      EXPECT_TRUE(eventsWait) << what << ": events wait for the next tick, or until it is known to be idle";
      if (c.rests) {
        EXPECT_FALSE(step.Tick) << what;
        EXPECT_EQ(step.Until, FrameLoop::kForever) << what;
        EXPECT_FALSE(step.AskBlank) << what << ": no blanks asked for while nothing is drawn";
        EXPECT_EQ(step.AskCountOf, 0u) << what;
        EXPECT_TRUE(step.WakeOnEvents) << what;
        EXPECT_TRUE(Rig::Rests(loop.Next(rig.now + 5000000, rig.scene))) << what << ": still at rest";
      } else {
        EXPECT_TRUE(step.Tick) << what << ": the next tick within a refresh";
      }
    }
  }
}

TEST(FrameLoop, AnEventInsideATickKeepsTheLoopAwake) {
  // A level's set-up in a tick handles keys while it waits: its frame may not be the game's.
  Rig rig(16667);
  rig.RunUntil(kStart + 500000);
  FrameLoop::Step step = rig.loop.Next(rig.now, rig.scene);
  while (!step.Tick) {
    rig.now = step.Until;
    step = rig.loop.Next(rig.now, rig.scene);
  }
  rig.loop.Happened();
  rig.loop.AimFrame(rig.now, rig.scene);
  rig.loop.Presented();
  rig.loop.Ticked(rig.now + 300);
  rig.scene.Settled = true;
  EXPECT_FALSE(Rig::Rests(rig.loop.Next(rig.now + 300, rig.scene)));
}

TEST(FrameLoop, RestsWhileSettledAndTicksAgainAtOnce) {
  struct Case {
    const char* what;
    double period;
    uint64_t rest;  // µs asleep before the event
  };
  const std::vector<Case> cases = {
      {"60 Hz, a short rest", 16667, 300000},
      {"60 Hz, a long rest", 16667, 60000000},
      {"50 Hz, a long rest", 20000, 600000000},
      {"no blanks, a long rest", 0, 60000000},
  };
  for (const Case& c : cases) {
    Rig rig(c.period);
    rig.RunUntil(kStart + 1000000);
    rig.scene.Settled = true;
    // The tick in the settled state shows its frame; the loop then sleeps for good.
    const size_t before = rig.ticks.size();
    while (!Rig::Rests(rig.Pass())) {
    }
    EXPECT_LE(rig.ticks.size(), before + 1) << c.what << ": one tick shows the settled state, then none";
    EXPECT_TRUE(rig.loop.Resting()) << c.what;
    // An event after the rest: the pointer moved.
    rig.now += c.rest;
    rig.scene.Settled = false;
    const size_t woke = rig.ticks.size();
    const uint64_t eventAt = rig.now;
    rig.RunUntil(eventAt + 20000);
    ASSERT_GT(rig.ticks.size(), woke) << c.what;
    const uint64_t first = rig.ticks[woke];
    if (c.period == 0) {
      EXPECT_EQ(first, eventAt) << c.what << ": the first tick at once";
      continue;
    }
    const uint64_t nextBlank = rig.BlankTime(rig.BlankAfter(eventAt));
    EXPECT_LT(first, nextBlank) << c.what << ": the first tick before the next blank";
    const uint64_t aim = rig.aims[woke];
    EXPECT_TRUE(aim == 0 || aim == rig.BlankAfter(first)) << c.what << ": its frame at once or at the next blank";
    // Once the display answers again, each frame aims at its own blank.
    rig.RunUntil(eventAt + 500000);
    for (size_t i = rig.ticks.size() - 10; i < rig.ticks.size(); ++i) {
      EXPECT_EQ(rig.aims[i], rig.aims[i - 1] + 1) << c.what;
      EXPECT_LT(rig.ticks[i], rig.BlankTime(rig.aims[i])) << c.what;
    }
  }
}

}  // namespace
}  // namespace kloss
