#pragma once
// A call that waits on another process, as an error box does (SDL shows its X11 box in a forked
// child, or runs zenity), and that a quit must still end at once. Apart from the box itself so
// that it can be tried with any call.
#include <functional>

namespace kloss {

// Runs `call` on a thread of its own while this thread sleeps until it returns or a quit signal
// comes. The processes forked meanwhile die with the game, however it ends; at a quit they are
// killed, so the call returns soon after. Returns false when a quit cut the call short (or came
// before it: then it does not run). Where no thread can be had, `call` runs here as it is.
bool CallUntilQuit(const std::function<void()>& call);

}  // namespace kloss
