// The message loop's timing against a simulated display: which tick runs and when, which blank
// its frame aims at, where the loop sleeps (until the next tick, events left for it, or until an
// event while nothing could change), and that it never asks to sleep into the past: never spins.
#include <gtest/gtest.h>

#include <algorithm>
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
  // Two seconds of a display whose count turns early (or not): the loop knows its clock by then.
  void LearnClock(bool countsEarly) {
    early = countsEarly;
    RunUntil(kStart + 2000000);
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
      // A clock that counts early answers at once with the blank's rounded time.
      if (early)
        loop.Clock().Counted(step.AskCountOf, step.AskCountOf, BlankTime(step.AskCountOf) - static_cast<uint64_t>(period / 2));
      else
        loop.Clock().Counted(step.AskCountOf, step.AskCountOf, BlankTime(step.AskCountOf) + 100);
    }
    if (step.Tick) {
      ticks.push_back(now);
      now += tickTime / 2;
      const FrameLoop::Aim aim = loop.AimFrame(now, scene);
      sent.push_back(now);
      aims.push_back(aim.Target);
      atOnce.push_back(aim.AtOnce);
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

  // The blank at which a compositor shows each frame sent from `from` on (0: never, replaced
  // first), for frames sent at once: one that paints a frame as soon as it has it, in `paint`
  // µs, and shows its own frame at the blank after the count at that time (on a clock that
  // counts early the count turns half a period before the blank); busy with it until then, it
  // paints the newest frame that came meanwhile once it is shown.
  std::vector<uint64_t> ShownByCompositor(size_t from, uint64_t paint = 1000) const {
    const uint64_t turn = early ? static_cast<uint64_t>(period / 2) : 0;
    std::vector<uint64_t> shown(sent.size(), 0);
    uint64_t busyUntil = 0;
    for (size_t i = from; i < sent.size(); ++i) {
      if (i + 1 < sent.size() && sent[i + 1] < busyUntil) continue;  // replaced while it waited
      shown[i] = BlankAfter(std::max(sent[i], busyUntil) + paint + turn - 1);
      busyUntil = BlankTime(shown[i]);
    }
    return shown;
  }

  double period;
  FrameLoop loop;
  FrameLoop::Scene scene;
  uint64_t now = kStart;
  uint64_t tickTime = 400;
  bool present = true;
  uint64_t asked = 0;
  int rests = 0;
  std::vector<uint64_t> ticks;
  std::vector<uint64_t> sent;  // when each tick's frame went
  std::vector<uint64_t> aims;
  std::vector<bool> atOnce;
  bool early = false;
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

TEST(FrameLoop, CompositedOrNot) {
  // Where a frame goes and how early its tick starts, for each kind of display clock, with the
  // window composited or not. A composited window's frame queued for its blank is copied in at
  // that blank and shown a refresh later: it goes at once, and early enough for the compositor
  // to show it at its blank; a compositor whose own frame asks for the next blank on a clock
  // that counts it half a period early needs it that much earlier still.
  struct Case {
    const char* what;
    bool countsEarly;  // the display's count turns half a period early (a virtual screen)
    bool composited;
    bool atOnce;
    double leadLeast, leadMost;  // the tick's start before its blank, in periods
  };
  const std::vector<Case> cases = {
      {"bare display: queued for the blank", false, false, false, 0.0, 0.2},
      {"bare virtual screen: at once, just before the blank", true, false, true, 0.0, 0.2},
      {"composited display: at once, before the compositor's frame", false, true, true, 0.1, 0.3},
      {"composited virtual screen: at once, in the first half", true, true, true, 0.5, 0.75},
  };
  constexpr double kPeriod = 16667;
  for (const Case& c : cases) {
    Rig rig(kPeriod, c.composited);
    // The server's answers: a count that turns early comes before the blank it names.
    rig.LearnClock(c.countsEarly);
    ASSERT_EQ(rig.loop.Clock().CountsEarly(), c.countsEarly) << c.what;
    const size_t from = rig.ticks.size();
    rig.RunUntil(kStart + 4000000);
    ASSERT_GT(rig.ticks.size(), from + 100) << c.what;
    for (size_t i = from; i < rig.ticks.size(); ++i) {
      ASSERT_EQ(rig.atOnce[i], c.atOnce) << c.what << ", tick " << i;
      ASSERT_EQ(rig.aims[i], rig.aims[i - 1] + 1) << c.what << ": a frame a refresh, tick " << i;
      const double lead = (static_cast<double>(rig.BlankTime(rig.aims[i])) - static_cast<double>(rig.ticks[i])) / kPeriod;
      ASSERT_GE(lead, c.leadLeast) << c.what << ", tick " << i;
      ASSERT_LE(lead, c.leadMost) << c.what << ", tick " << i;
    }
  }
}

TEST(FrameLoop, ACompositorThatComesOrGoesChangesTheNextFrame) {
  // Compositors start, stop and crash while the game runs: each frame goes the way the window
  // is at the time, a frame a refresh throughout, never two for one blank.
  Rig rig(16667);
  rig.RunUntil(kStart + 1000000);
  for (int round = 0; round < 6; ++round) {
    rig.scene.Composited = round % 2 == 0;
    const size_t from = rig.ticks.size();
    rig.RunUntil(rig.now + 500000);
    ASSERT_GT(rig.ticks.size(), from + 25) << "round " << round;
    for (size_t i = from + 1; i < rig.ticks.size(); ++i) {
      ASSERT_EQ(rig.atOnce[i], rig.scene.Composited) << "round " << round;
      ASSERT_GT(rig.aims[i], rig.aims[i - 1]) << "round " << round << ": two frames for one blank";
    }
    // Changed between two ticks, at most the first frame after it skips a refresh.
    for (size_t i = from + 2; i < rig.ticks.size(); ++i) ASSERT_EQ(rig.aims[i], rig.aims[i - 1] + 1) << "round " << round;
  }
}

TEST(FrameLoop, AFrameLateForTheCompositorHoldsItABlank) {
  // A frame sent at once reaches the compositor too late for its blank (a tick that woke late,
  // a frame sent unaimed as the loop wakes from a rest): it shows it a blank later, and is busy
  // with it until then. Counted for the blank it aims at, the next frames would each reach the
  // compositor while it is busy with the one before and all wait a refresh for good. The frame
  // after the late one waits a blank; from then on a frame a refresh, each in time for its own.
  struct Case {
    const char* what;
    bool countsEarly, composited;
    uint64_t wokeBefore;  // µs before its blank the late tick runs
    uint64_t next;        // the blank after the late frame's that the next frame aims at
  };
  const std::vector<Case> cases = {
      {"composited virtual screen, woke 3 ms before the blank", true, true, 3000, 2},
      {"composited virtual screen, woke 8 ms before the blank", true, true, 8000, 2},
      {"composited virtual screen, woke late but in time for it", true, true, 11500, 1},
      {"composited display, woke 1 ms before the blank", false, true, 1000, 2},
      {"composited display, woke late but in time for it", false, true, 3000, 1},
      {"bare virtual screen, woke 3 ms before the blank", true, false, 3000, 1},
      {"bare display, woke 3 ms before the blank", false, false, 3000, 1},
  };
  constexpr double kPeriod = 16667;
  for (const Case& c : cases) {
    Rig rig(kPeriod, c.composited);
    rig.LearnClock(c.countsEarly);
    ASSERT_EQ(rig.loop.Clock().CountsEarly(), c.countsEarly) << c.what;
    while (!rig.Pass().Tick) {
    }
    // Asleep until the next tick, woken late for its blank.
    const uint64_t blank = rig.aims.back() + 1;
    rig.now = std::max(rig.now, rig.BlankTime(blank) - c.wokeBefore);
    const size_t late = rig.ticks.size();
    while (!rig.Pass().Tick) {
    }
    ASSERT_EQ(rig.aims[late], blank) << c.what << ": the late frame is still its blank's";
    rig.RunUntil(rig.now + 500000);
    ASSERT_GT(rig.ticks.size(), late + 20) << c.what;
    EXPECT_EQ(rig.aims[late + 1], blank + c.next) << c.what;
    const std::vector<uint64_t> shown = rig.ShownByCompositor(late - 10);
    for (size_t i = late + 1; i < rig.ticks.size() && c.composited; ++i)
      ASSERT_EQ(shown[i], rig.aims[i]) << c.what << ", tick " << i << ": shown a refresh late";
    for (size_t i = late + 2; i < rig.ticks.size(); ++i) {
      ASSERT_EQ(rig.aims[i], rig.aims[i - 1] + 1) << c.what << ": a frame a refresh, tick " << i;
      if (c.composited) {
        const double lead = (static_cast<double>(rig.BlankTime(rig.aims[i])) - static_cast<double>(rig.ticks[i])) / kPeriod;
        ASSERT_GE(lead, c.countsEarly ? 0.5 : 0.1) << c.what << ", tick " << i << ": late for the compositor";
      }
    }
  }
}

TEST(FrameLoop, WokenFromARestFramesReachTheCompositorInTime) {
  // The first frames after a rest go before the blanks are known anew, wherever the event
  // falls in the period: some too late for their blank. Once the ticks are in step again, the
  // compositor shows each frame at the blank it aims at, whatever the phase of the wake.
  constexpr double kPeriod = 16667;
  for (bool countsEarly : {true, false}) {
    for (uint64_t phase = 0; phase < 16667; phase += 1500) {
      const std::string what = std::string(countsEarly ? "virtual screen" : "display") + ", woken " +
                               std::to_string(phase) + " µs after a blank";
      Rig rig(kPeriod, true);
      rig.LearnClock(countsEarly);
      rig.scene.Settled = true;
      while (!Rig::Rests(rig.Pass())) {
      }
      rig.now = rig.BlankTime(rig.BlankAfter(rig.now + 5000000)) + phase;
      rig.scene.Settled = false;
      const size_t woke = rig.ticks.size();
      rig.RunUntil(rig.now + 600000);
      ASSERT_GT(rig.ticks.size(), woke + 30) << what;
      const std::vector<uint64_t> shown = rig.ShownByCompositor(woke);
      for (size_t i = rig.ticks.size() - 20; i < rig.ticks.size(); ++i) {
        ASSERT_NE(rig.aims[i], 0u) << what << ": in step again";
        ASSERT_EQ(shown[i], rig.aims[i]) << what << ", tick " << i << ": shown a refresh late";
      }
    }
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

// A Wayland compositor as the loop sees it: it repaints every `period` µs while it shows the
// surface, and a frame committed before a repaint is shown by it, its frame callback coming then
// (which wakes the loop's wait). There are no blanks to aim at.
struct RepaintRig {
  explicit RepaintRig(double period) : period(period) { loop.Enable(now); }
  uint64_t RepaintAfter(uint64_t t) const {
    return static_cast<uint64_t>((std::floor(static_cast<double>(t) / period) + 1) * period);
  }
  bool Showing(uint64_t t) const { return t < hideFrom || t >= hideUntil; }
  // The first repaint after `t` at which the surface is shown.
  uint64_t ShownRepaintAfter(uint64_t t) const {
    uint64_t r = RepaintAfter(t);
    if (!Showing(r)) r = RepaintAfter(hideUntil - 1);
    return r;
  }
  void Pass() {
    if (scene.AwaitsRepaint && ShownRepaintAfter(scene.RepaintAskedAt) <= now) {
      repaints.push_back(ShownRepaintAfter(scene.RepaintAskedAt));
      scene.AwaitsRepaint = false;
    }
    const FrameLoop::Step step = loop.Next(now, scene);
    if (step.Tick) {
      ticks.push_back(now);
      now += 300;
      loop.AimFrame(now, scene);
      loop.Presented();
      commits.push_back(now);
      if (!scene.AwaitsRepaint) {
        scene.AwaitsRepaint = true;
        scene.RepaintAskedAt = now;
      }
      now += 100;
      loop.Ticked(now);
      return;
    }
    EXPECT_TRUE(step.Until == FrameLoop::kForever || step.Until > now) << "a sleep into the past is a spin";
    uint64_t until = step.Until;
    if (scene.AwaitsRepaint) until = std::min(until, ShownRepaintAfter(scene.RepaintAskedAt));
    now = std::max(now + 1, until);
  }
  void RunUntil(uint64_t end) {
    while (now < end) Pass();
  }
  // Frames committed between the repaints from `from` on: one each is one frame per refresh.
  std::vector<int> CommitsPerRepaint(uint64_t from) const {
    std::vector<int> per;
    for (size_t i = 1; i < repaints.size(); ++i) {
      if (repaints[i - 1] < from) continue;
      per.push_back(static_cast<int>(std::count_if(commits.begin(), commits.end(), [&](uint64_t c) {
        return c > repaints[i - 1] && c <= repaints[i];
      })));
    }
    return per;
  }

  double period;
  FrameLoop loop;
  FrameLoop::Scene scene;
  uint64_t now = kStart;
  uint64_t hideFrom = UINT64_MAX, hideUntil = UINT64_MAX;
  std::vector<uint64_t> ticks, commits, repaints;
};

TEST(FrameLoop, FramesFollowTheCompositorsRepaints) {
  struct Case {
    const char* what;
    double hz;
    double ticksPerSecond;
    bool everyRepaint;  // each repaint shows a new frame (else: some repaints show none)
  };
  const std::vector<Case> cases = {
      {"30 Hz", 30, 30, true},
      {"50 Hz", 50, 50, true},
      {"60 Hz", 60, 60, true},
      {"144 Hz: 15 ms apart", 144, 66.67, false},
  };
  for (const Case& c : cases) {
    RepaintRig rig(1e6 / c.hz);
    rig.RunUntil(kStart + 1000000);
    const size_t from = rig.ticks.size();
    rig.RunUntil(kStart + 11000000);
    EXPECT_NEAR((rig.ticks.size() - from) / 10.0, c.ticksPerSecond, c.ticksPerSecond * 0.02) << c.what;
    for (size_t i = from + 1; i < rig.ticks.size(); ++i)
      ASSERT_GE(rig.ticks[i] - rig.ticks[i - 1], 14001u) << c.what << ", tick " << i;
    for (int n : rig.CommitsPerRepaint(kStart + 1000000)) {
      ASSERT_LE(n, 1) << c.what << ": a frame replaced unseen";
      if (c.everyRepaint) {
        ASSERT_EQ(n, 1) << c.what << ": a repaint without a new frame";
      }
    }
  }
}

TEST(FrameLoop, RepaintsThatStopNeitherHangNorSpinTheLoop) {
  // A hidden surface: the compositor repaints nothing from 1 s to 3 s, then shows it again.
  RepaintRig rig(16667);
  rig.hideFrom = kStart + 1000000;
  rig.hideUntil = kStart + 3000000;
  rig.RunUntil(kStart + 4000000);
  auto ticksIn = [&](uint64_t from, uint64_t to) {
    return std::count_if(rig.ticks.begin(), rig.ticks.end(), [&](uint64_t t) { return t >= from && t < to; });
  };
  // Hidden, the ticks go on at their own 15 ms rhythm once the repaints are seen to have stopped.
  EXPECT_NEAR(static_cast<double>(ticksIn(kStart + 1200000, kStart + 2800000)), 1.6 * 66.67, 5);
  // Shown again, one frame per repaint.
  EXPECT_NEAR(static_cast<double>(ticksIn(kStart + 3200000, kStart + 4000000)), 0.8 * 60, 2);
  for (int n : rig.CommitsPerRepaint(kStart + 3200000)) ASSERT_EQ(n, 1) << "a repaint without exactly one new frame";
}

// A Wayland compositor that tells when each frame reached the screen (presentation feedback), as
// the loop sees it: it takes the frames committed before a repaint, shows the last of them
// `lead` µs later (its presentation) and tells of it then; the frame callback comes at the
// repaint's end. Like Weston, it repaints only when a frame came; a `restarting` one (Weston's
// nested outputs) then stops its repaints, and starts them again a while after the next commit,
// at a new phase. A `hidden` surface is repainted not at all, its frames told discarded (or
// never told at all).
struct PresentingRig {
  PresentingRig(double period, uint64_t lead) : period(period), lead(lead) {
    loop.Enable(now);
    scene.Presentations = true;
  }
  struct Frame {
    uint64_t Target = 0, CommittedAt = 0, TickAt = 0;
  };
  struct Told {
    uint64_t At = 0;
    Frame Of;
    bool Shown = false;
  };
  bool Hidden(uint64_t t) const { return t >= hideFrom && t < hideUntil; }
  // The first repaint at or after `t` of a compositor repainting at a steady phase.
  uint64_t PhaseRepaintAfter(uint64_t t) const {
    const double first = std::ceil((static_cast<double>(t) + static_cast<double>(lead)) / period) * period;
    return static_cast<uint64_t>(first) - lead;
  }
  // Small shifts of the compositor's timer (whole milliseconds, fired up to one early).
  uint64_t Wobble() { return wobble ? (++wobbles * 7919) % 1000 : 0; }

  void Repaint(uint64_t at) {
    if (Hidden(at) || pending.empty()) {
      if (Hidden(at) && discardHidden)
        for (const Frame& f : pending) told.push_back(Told{at, f, false});
      if (!Hidden(at) || discardHidden) pending.clear();
      nextRepaint = restarting ? UINT64_MAX : PhaseRepaintAfter(at + 1);
      return;
    }
    for (size_t i = 0; i + 1 < pending.size(); ++i) {
      ++replaced;
      told.push_back(Told{at + lead, pending[i], false});
    }
    shown.push_back(pending.back());
    repaints.push_back(at);
    told.push_back(Told{at + lead, pending.back(), true});
    pending.clear();
    callbackAt = at + 500;
    nextRepaint = restarting ? at + static_cast<uint64_t>(period) - Wobble() : PhaseRepaintAfter(at + 1);
  }
  void Deliver() {
    for (;;) {
      uint64_t next = std::min(nextRepaint, callbackAt);
      for (const Told& t : told) next = std::min(next, t.At);
      if (next > now) return;
      if (next == nextRepaint) {
        Repaint(nextRepaint);
      } else if (next == callbackAt) {
        scene.AwaitsRepaint = false;
        callbackAt = UINT64_MAX;
      } else {
        const auto it = std::find_if(told.begin(), told.end(), [&](const Told& t) { return t.At == next; });
        const Told t = *it;
        told.erase(it);
        if (!scene.Presentations) continue;
        if (t.Shown)
          loop.FrameShown(t.Of.Target, t.Of.CommittedAt, t.At, 16667);
        else
          loop.FrameDiscarded();
      }
    }
  }
  void Pass() {
    Deliver();
    const FrameLoop::Step step = loop.Next(now, scene);
    if (step.Tick) {
      const uint64_t tickAt = now;
      ticks.push_back(now);
      now += 300;
      const FrameLoop::Aim aim = loop.AimFrame(now, scene);
      loop.Presented();
      pending.push_back(Frame{aim.Target, now, tickAt});
      if (!scene.AwaitsRepaint) {
        scene.AwaitsRepaint = true;
        scene.RepaintAskedAt = now;
      }
      if (nextRepaint == UINT64_MAX) nextRepaint = restarting ? now + restartAfter : PhaseRepaintAfter(now);
      now += 100;
      loop.Ticked(now);
      return;
    }
    EXPECT_TRUE(step.Until == FrameLoop::kForever || step.Until > now) << "a sleep into the past is a spin";
    // The wait wakes for the frame callback and the feedback, not for the repaint itself.
    for (;;) {
      uint64_t until = std::min(step.Until, callbackAt);
      for (const Told& t : told) until = std::min(until, t.At);
      if (nextRepaint < until && nextRepaint > now) {
        now = nextRepaint;
        Deliver();
        continue;
      }
      now = std::max(now + 1, until);
      return;
    }
  }
  void RunUntil(uint64_t end) {
    while (now < end) Pass();
  }
  // From `from` on: the time from each shown frame's tick to its repaint, in order.
  std::vector<uint64_t> TickToRepaint(uint64_t from) const {
    std::vector<uint64_t> v;
    for (size_t i = 0; i < shown.size(); ++i)
      if (shown[i].TickAt >= from) v.push_back(repaints[i] - shown[i].TickAt);
    return v;
  }
  static uint64_t Median(std::vector<uint64_t> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  }

  double period;
  uint64_t lead;
  bool restarting = false;
  uint64_t restartAfter = 9667;
  bool wobble = false;
  int wobbles = 0;
  bool discardHidden = true;
  uint64_t hideFrom = UINT64_MAX, hideUntil = UINT64_MAX;
  FrameLoop loop;
  FrameLoop::Scene scene;
  uint64_t now = kStart;
  uint64_t nextRepaint = UINT64_MAX, callbackAt = UINT64_MAX;
  std::vector<Frame> pending, shown;
  std::vector<Told> told;
  std::vector<uint64_t> ticks, repaints;
  int replaced = 0;
};

TEST(FrameLoop, WithPresentationFeedbackATickRunsJustBeforeTheRepaintThatShowsIt) {
  // Each repaint shows one new frame, never one replaced unseen; with feedback the tick runs just
  // before the repaint (what the bat shows is that young), without it just after the last one.
  struct Case {
    const char* what;
    bool feedback;
    double period;
    uint64_t lead;  // the compositor's repaint before the presentation it tells
    bool restarting;
    uint64_t mostTickToRepaint;  // median µs from a frame's tick to its repaint
  };
  const std::vector<Case> cases = {
      {"no presentation feedback, 60 Hz: paced by the frame callbacks", false, 16667, 7000, false, 17000},
      {"feedback, 60 Hz, repainting 7 ms before the blank", true, 16667, 7000, false, 4000},
      {"feedback, 60 Hz, repainting 2 ms before the blank", true, 16667, 2000, false, 4000},
      {"feedback, 50 Hz", true, 20000, 7000, false, 4000},
      {"feedback, Weston nested: told 13 ms after its repaint, repaints start anew", true, 22667, 13000, true, 4000},
  };
  for (const Case& c : cases) {
    PresentingRig rig(c.period, c.lead);
    rig.scene.Presentations = c.feedback;
    rig.restarting = c.restarting;
    rig.wobble = c.restarting;
    rig.RunUntil(kStart + 2000000);  // the clock and the lead learnt
    const size_t fromRepaint = rig.repaints.size();
    const size_t fromTick = rig.ticks.size();
    const int replacedBefore = rig.replaced;
    rig.RunUntil(kStart + 12000000);
    EXPECT_EQ(rig.replaced, replacedBefore) << c.what << ": a frame replaced unseen";
    // A repaint a period apart, each with a new frame: none missed (a miss costs a period).
    const size_t repaints = rig.repaints.size() - fromRepaint;
    // (Weston's timer fires up to a millisecond early.)
    const double rate = 1e6 / (c.period - (rig.wobble ? 500 : 0));
    EXPECT_NEAR(static_cast<double>(repaints) / 10.0, rate, rate * 0.01) << c.what;
    EXPECT_NEAR(static_cast<double>(rig.ticks.size() - fromTick), static_cast<double>(repaints), 2) << c.what;
    int late = 0;
    for (size_t i = fromRepaint + 1; i < rig.repaints.size(); ++i)
      if (rig.repaints[i] - rig.repaints[i - 1] > c.period * 1.5) ++late;
    EXPECT_LE(late, 3) << c.what << ": repaints without a new frame";
    const uint64_t median = PresentingRig::Median(rig.TickToRepaint(kStart + 2000000));
    EXPECT_LE(median, c.mostTickToRepaint) << c.what;
    if (!c.feedback) {
      EXPECT_GT(median, 12000u) << c.what << ": paced by the callbacks, a tick just after the last repaint";
    }
  }
}

TEST(FrameLoop, ACompositorThatTakesFramesEarlierIsFollowed) {
  // The lead is learnt from frames that missed their presentation, whatever it grows to.
  PresentingRig rig(16667, 2000);
  rig.RunUntil(kStart + 2000000);
  rig.lead = 9000;
  const size_t from = rig.repaints.size();
  rig.RunUntil(kStart + 6000000);
  EXPECT_EQ(rig.replaced, 0);
  int late = 0;
  for (size_t i = from + 1; i < rig.repaints.size(); ++i)
    if (rig.repaints[i] - rig.repaints[i - 1] > 16667 * 1.5) ++late;
  EXPECT_LE(late, 8) << "repaints without a new frame";
  EXPECT_LE(PresentingRig::Median(rig.TickToRepaint(kStart + 4000000)), 4000u);
}

TEST(FrameLoop, FeedbackThatStopsNeitherHangsNorSpinsTheLoop) {
  // A hidden surface from 1 s to 3 s: its frames told discarded, or not told at all (Weston idle).
  // Meanwhile the ticks go on at their own 15 ms rhythm; shown again, a frame per repaint, each
  // tick just before its repaint once the presentations are learnt anew.
  for (bool discarded : {true, false}) {
    const std::string what = discarded ? "feedback discarded" : "no feedback at all";
    PresentingRig rig(16667, 7000);
    rig.discardHidden = discarded;
    rig.hideFrom = kStart + 1000000;
    rig.hideUntil = kStart + 3000000;
    rig.RunUntil(kStart + 3500000);
    const int replacedBefore = rig.replaced;  // (the frames made while hidden, shown by none)
    rig.RunUntil(kStart + 4500000);
    const auto ticksIn = [&](uint64_t from, uint64_t to) {
      return std::count_if(rig.ticks.begin(), rig.ticks.end(), [&](uint64_t t) { return t >= from && t < to; });
    };
    EXPECT_NEAR(static_cast<double>(ticksIn(kStart + 1200000, kStart + 2800000)), 1.6 * 66.67, 5) << what;
    EXPECT_NEAR(static_cast<double>(ticksIn(kStart + 3500000, kStart + 4500000)), 60, 2) << what;
    size_t from = 0;
    while (from < rig.repaints.size() && rig.repaints[from] < kStart + 3500000) ++from;
    // (One may miss as the lead is tried shorter.)
    int late = 0;
    for (size_t i = from + 1; i < rig.repaints.size(); ++i)
      if (rig.repaints[i] - rig.repaints[i - 1] > 16667 + 10) ++late;
    EXPECT_LE(late, 1) << what << ": repaints without a new frame";
    EXPECT_EQ(rig.replaced, replacedBefore) << what << ": a frame replaced unseen";
    EXPECT_LE(PresentingRig::Median(rig.TickToRepaint(kStart + 3500000)), 4000u) << what;
  }
}

}  // namespace
}  // namespace kloss
