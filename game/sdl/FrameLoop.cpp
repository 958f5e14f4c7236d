#include "sdl/FrameLoop.h"

#include <algorithm>
#include <cmath>

namespace kloss {
namespace {

// The X server's timer clock fires each blank within this long before its exact time (its
// timers count whole milliseconds, and round twice).
constexpr int64_t kTimerSpread = 2000;
// A clock whose latest blank is older than this, after a rest, is not aimed by: over a long
// rest the period's small error adds up to whole refreshes.
constexpr uint64_t kFresh = 1000000;
// A compositor's own frame for a blank takes this long after ours reaches it: woken by the
// window's damage, it paints and sends its frame before the blank.
constexpr int64_t kCompositorLead = 2000;
// A compositor that has not repainted for this long has stopped (a hidden surface): the ticks go
// on at their own rhythm.
constexpr uint64_t kRepaintStall = 100000;
// A frame is committed this much before the repaint that a frame of late fell just short of:
// the compositor's timer and our wake-up both wander by a millisecond or so.
constexpr int64_t kLeadRoom = 1000;
// After that, the lead is tried shorter by this much a frame, and that frame's shortfall by less:
// a compositor that takes frames later is followed, and misses stay seconds apart.
constexpr int64_t kLeadTrial = 20;
constexpr int64_t kFloorWear = 2;

}  // namespace

void FrameLoop::Enable(uint64_t now) { timer_.Enable(Millis(now)); }

bool FrameLoop::InStepWithBlanks(uint64_t now, const Scene& scene) const {
  if (!clock_.Steady()) return false;
  // Presentations come only with frames: none of late (a hidden surface, a picture that did not
  // change) and the compositor's repaints may have stopped, to start again at another phase.
  if (!scene.Blanks) return scene.Presentations && clock_.LastTime() + kRepaintStall >= now;
  return (!woken_ && !resting_) || clock_.LastTime() + kFresh >= now;
}

int64_t FrameLoop::RepaintLead() const {
  // Until a frame tells, half a period: later than a repaint just after the last presentation.
  return lead_ >= 0 ? lead_ : static_cast<int64_t>(clock_.Period() / 2);
}

void FrameLoop::FrameShown(uint64_t target, uint64_t committedAt, uint64_t time, uint64_t refresh) {
  if (clock_.LastTime() != 0 && clock_.LastTime() + kRepaintStall < time) clock_.Reset();
  uint64_t msc = 0;
  const uint64_t last = clock_.LastTime();
  if (clock_.Steady()) {
    // The presentation's count is its place on the clock: compositors need not count them.
    msc = clock_.FirstAt(time - static_cast<uint64_t>(clock_.Period() / 2));
    if (target != 0) {
      // Shown a quarter period or more after the presentation it was meant for (at a later one,
      // or at one of repaints started anew at another phase, as Weston's nested outputs do):
      // the compositor had taken its frame for that presentation before this one came.
      const double period = clock_.Period();
      const int64_t planned = static_cast<int64_t>(clock_.TimeOf(target));
      const int64_t slack = planned - static_cast<int64_t>(committedAt);
      if (static_cast<double>(time) > static_cast<double>(planned) + period / 4) {
        // (One committed a period ahead that missed tells of a repaint skipped, not of a lead.)
        if (slack < static_cast<int64_t>(period)) {
          leadFloor_ = std::max<int64_t>(leadFloor_, slack);
          lead_ = std::max(RepaintLead(), leadFloor_ + kLeadRoom);
        }
      } else if (msc == target) {
        leadFloor_ -= std::min(leadFloor_, kFloorWear);
        lead_ = std::max(leadFloor_ + kLeadRoom, RepaintLead() - kLeadTrial);
      }
    }
  } else if (last != 0 && time > last) {
    // While the clock is learnt, the refresh the compositor names counts the presentations.
    const double step = refresh > 0 ? static_cast<double>(refresh) : static_cast<double>(time - last);
    const auto steps = static_cast<uint64_t>(std::llround(static_cast<double>(time - last) / step));
    msc = clock_.LastMsc() + std::max<uint64_t>(1, steps);
  } else {
    msc = clock_.LastMsc() + 1;
  }
  clock_.Blank(msc, time, std::max(time, committedAt));
}

int64_t FrameLoop::Margin(const Scene& scene) const {
  if (!scene.Blanks) {
    // Committed as late before the compositor's repaint as the tick's own time allows. Where the
    // presentations wander (a compositor's timer, repaints started anew at another phase) the
    // learnt lead has room for it: a margin for the jitter too would only age the frames.
    const double period = clock_.Period();
    const int64_t margin = static_cast<int64_t>(margin_.Margin(period)) + RepaintLead();
    return std::min(margin, static_cast<int64_t>(period * 0.85));
  }
  if (scene.Composited) {
    // Sent at once, the frame must reach the compositor before it makes its own frame for the
    // blank. A compositor showing its frames through Present asks for the next blank; on a
    // clock that counts it half a period early, that is the blank after when asked later.
    const double period = clock_.Period();
    const int64_t margin = static_cast<int64_t>(margin_.Margin(period, clock_.Jitter())) + CompositorLead();
    return std::min(margin, static_cast<int64_t>(period * 0.75));
  }
  if (!clock_.CountsEarly()) return static_cast<int64_t>(margin_.Margin(clock_.Period(), clock_.Jitter()));
  // Frames sent at once land when the tick sends them: at the middle of the two milliseconds
  // in which a timer clock's blank falls, whoever asked for it.
  return static_cast<int64_t>(margin_.Usual()) + kTimerSpread / 2 - static_cast<int64_t>(clock_.LatestBy());
}

int64_t FrameLoop::CompositorLead() const {
  return kCompositorLead + (clock_.CountsEarly() ? static_cast<int64_t>(clock_.Period() / 2) : 0);
}

uint64_t FrameLoop::CompositorBusyUntil(uint64_t now) const {
  // The recent frames replayed on the clock as it is now known: the compositor paints a frame
  // as soon as it has it and is free, shows it at the first blank it can make, and meanwhile
  // keeps only the newest frame that came.
  const uint64_t lead = static_cast<uint64_t>(CompositorLead());
  const size_t first = sentToCompositor_.size() - toCompositor_;
  uint64_t busyUntil = 0;
  for (size_t i = first; i < sentToCompositor_.size(); ++i) {
    const uint64_t sent = sentToCompositor_[i];
    const uint64_t next = i + 1 < sentToCompositor_.size() ? sentToCompositor_[i + 1] : now;
    if (next < busyUntil) continue;  // replaced before the compositor was free for it
    busyUntil = clock_.TimeOf(clock_.FirstAt(std::max(sent, busyUntil) + lead));
  }
  return busyUntil;
}

uint64_t FrameLoop::Grace(const Scene& scene) const {
  // A frame shown at once just after its blank still belongs to it; one queued would wait a
  // whole period for the next, and so would one a compositor gets after it made its own.
  return clock_.CountsEarly() && !scene.Composited ? static_cast<uint64_t>(clock_.Period() / 4) : 0;
}

bool FrameLoop::AtOnce(const Scene& scene) const {
  // Queued for its blank, a composited window's frame is copied into the window at that blank
  // and shown by the compositor a refresh later: it goes at once, early enough (Margin).
  return clock_.CountsEarly() || scene.Composited;
}

uint64_t FrameLoop::CountToAsk(uint64_t now, uint64_t& lookAgain) {
  // Twice a second until the answers agree, then every two seconds; between two blanks, well
  // clear of both: a clock that turns early answers before the blank.
  lookAgain = kForever;
  if (now - counted_ < (clock_.CountKnown() ? 2000000 : 500000)) return 0;
  const uint64_t coming = clock_.FirstAt(now);
  const double period = clock_.Period();
  const uint64_t from = clock_.TimeOf(coming) - static_cast<uint64_t>(period * 0.4);
  const uint64_t to = clock_.TimeOf(coming) - static_cast<uint64_t>(period * 0.15);
  if (now < from) {
    lookAgain = from;
    return 0;
  }
  if (now > to) {
    lookAgain = clock_.TimeOf(coming + 1) - static_cast<uint64_t>(period * 0.4);
    return 0;
  }
  counted_ = now;
  return coming;
}

FrameLoop::Step FrameLoop::Next(uint64_t now, const Scene& scene) {
  Step step;
  if (!timer_.Enabled() || !scene.Active) return step;
  // Nothing a tick could change, and the picture on screen is the game's: the ticks would only
  // repeat it.
  const bool idle = scene.Settled && shown_;
  if (idle && resting_) return step;
  if (resting_) {
    resting_ = false;
    woken_ = true;
  }
  if (woken_ && clock_.LastTime() + kFresh >= now) woken_ = false;
  const uint32_t ms = Millis(now);
  const bool atBlanks = InStepWithBlanks(now, scene);
  // As late before the blank its frame aims at as the ticks of late have needed.
  FramePacer::Plan plan = atBlanks ? pacer_.Next(clock_, now, Margin(scene), Grace(scene)) : FramePacer::Plan{};
  if (atBlanks && plan.Due <= now && scene.AwaitsRepaint) {
    // The last frame missed its repaint and waits for the next: a frame now would replace it
    // unseen. It takes that presentation; this tick aims at the one after.
    pacer_.Aimed(plan.Target);
    plan = pacer_.Next(clock_, now, Margin(scene), Grace(scene));
  }
  // A frame the compositor has not yet repainted would only be replaced by the next: the tick
  // waits for the repaint, whose callback wakes the loop.
  const bool awaitsRepaint = !atBlanks && scene.AwaitsRepaint && now < scene.RepaintAskedAt + kRepaintStall;
  const bool due = atBlanks ? plan.Due <= now : !awaitsRepaint && timer_.Wait(ms) == 0;
  // Still idle when the next tick is due: the loop sleeps until an event instead, and asks
  // nothing of the display meanwhile. (Not at once after a tick: a pointer that moves on would
  // wake it again within the frame.)
  if (idle && due) {
    resting_ = true;
    return step;
  }
  // The next blank is asked for at every tick; the answer is read at the one after.
  step.AskBlank = scene.Blanks;
  if (atBlanks && scene.Blanks && !scene.CountOpen) step.AskCountOf = CountToAsk(now, step.Until);
  if (awaitsRepaint) {
    // The repaint's callback comes on the display's connection, which the wait watches.
    step.Until = scene.RepaintAskedAt + kRepaintStall;
    return step;
  }
  if (!due) {
    step.Until = std::min(step.Until, atBlanks ? plan.Due : now + uint64_t{timer_.Wait(ms)} * 1000);
    step.WakeOnEvents = false;
    return step;
  }
  inTick_ = true;
  tickAtBlank_ = atBlanks;
  tick_ = plan;
  tickStart_ = now;
  waited_ = 0;
  presented_ = false;
  happenedInTick_ = false;
  step.Tick = true;
  step.Lag = atBlanks ? timer_.Force(ms) : timer_.Poll(ms);
  return step;
}

FrameLoop::Aim FrameLoop::AimFrame(uint64_t now, const Scene& scene) {
  const uint64_t busyUntil = InStepWithBlanks(now, scene) && scene.Composited ? CompositorBusyUntil(now) : 0;
  if (!scene.Composited) {
    toCompositor_ = 0;
  } else {
    std::move(sentToCompositor_.begin() + 1, sentToCompositor_.end(), sentToCompositor_.begin());
    sentToCompositor_.back() = now;
    toCompositor_ = std::min<size_t>(toCompositor_ + 1, sentToCompositor_.size());
  }
  if (!InStepWithBlanks(now, scene)) return Aim{0, AtOnce(scene)};
  // A tick's frame aims at the tick's blank. One sent outside the ticks (a set-up's status
  // screen), or by a tick that ran too long for its blank, at the next blank it can still make;
  // never at a blank another frame aims at.
  uint64_t target = std::max({inTick_ ? tick_.Target : 0, pacer_.LastTarget() + 1,
                              clock_.FirstAt(now > Grace(scene) ? now - Grace(scene) : 0)});
  // The compositor still holds a frame that reached it too late for its blank (sent unaimed as
  // the loop woke from a rest, or by a late tick): this one, however early, is shown at the
  // blank after. Counted for that blank, the next tick comes when the compositor is free again;
  // else every frame after would wait a refresh for the one before it. (A frame late itself is
  // left to its blank: on a machine too slow for the compositor, a refresh late beats half the
  // frames.)
  const uint64_t lead = static_cast<uint64_t>(CompositorLead());
  if (busyUntil > now && now + lead <= clock_.TimeOf(target))
    target = std::max(target, clock_.FirstAt(busyUntil + lead));
  if (inTick_) tick_.Target = target;
  pacer_.Aimed(target);
  return Aim{target, AtOnce(scene)};
}

void FrameLoop::Ticked(uint64_t now) {
  if (!inTick_) return;
  inTick_ = false;
  if (tickAtBlank_) {
    // The tick's own time: a wait for the last frame's blank says nothing of the margin.
    margin_.Took(tick_.Due, now - waited_);
    pacer_.Ticked(clock_, tick_);
  } else {
    pacer_.TickedAtOnce(tickStart_);
  }
  // The frame just handed over shows the game as the tick left it, unless an event came in the
  // tick (inside a level's set-up) after it.
  shown_ = presented_ && !happenedInTick_;
  happenedInTick_ = false;
}

}  // namespace kloss
