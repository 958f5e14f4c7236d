#include "sdl/ModalCall.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <system_error>
#include <thread>
#include <vector>

#include "sdl/EventWait.h"

namespace kloss {
namespace {

// How long a call may go on after a quit once its children are killed: one that waits on
// nothing of ours (a box shown in the game's own process, where SDL could not fork) never ends.
constexpr int kGraceMs = 500;

// Each child forked during a call writes its process id here; the call's thread writes 0 when
// the call has returned.
int reports[2] = {-1, -1};
std::atomic<bool> calling{false};
pid_t caller = -1;

// Runs in every forked child, before fork() returns there.
void TieChildToGame() {
  if (!calling.load()) return;
  // Killed when the thread that forked it ends, which happens before the child ends only when
  // the whole game dies (SIGKILL, SIGHUP, SIGQUIT, SIGPIPE): no box outlives its game.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The game died before that took hold, or is quitting already: nothing to show.
  if (getppid() != caller || QuitSignalled()) _exit(1);
  const pid_t self = getpid();
  [[maybe_unused]] const ssize_t n = write(reports[1], &self, sizeof self);
}

bool Prepared() {
  static const bool prepared = [] {
    if (pipe2(reports, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    return pthread_atfork(nullptr, nullptr, TieChildToGame) == 0;
  }();
  return prepared;
}

// Kills a child of the call unless it has been reaped already: then its number may be another's.
void EndChild(pid_t child) {
  siginfo_t info{};
  if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0) kill(child, SIGKILL);
}

}  // namespace

bool CallUntilQuit(const std::function<void()>& call) {
  if (QuitSignalled()) return false;
  if (!Prepared()) {
    call();
    return !QuitSignalled();
  }
  caller = getpid();
  calling = true;
  std::thread worker;
  try {
    worker = std::thread([&call] {
      call();
      const pid_t done = 0;
      [[maybe_unused]] const ssize_t n = write(reports[1], &done, sizeof done);
    });
  } catch (const std::system_error&) {
    calling = false;
    call();
    return !QuitSignalled();
  }
  std::vector<pid_t> children;
  bool finished = false;
  bool cut = false;
  while (!finished) {
    if (!cut && QuitSignalled()) {
      cut = true;
      for (const pid_t child : children) EndChild(child);
    }
    pollfd watched[2] = {{reports[0], POLLIN, 0}, {QuitWakeFd(), POLLIN, 0}};
    const int ready = poll(watched, QuitWakeFd() >= 0 ? 2 : 1, cut ? kGraceMs : -1);
    // A quit is a quit: a call that goes on regardless cannot be waited for, nor left running
    // inside SDL while the game shuts SDL down.
    if (ready == 0 && cut) _exit(0);
    if ((watched[1].revents & POLLIN) != 0) ClearQuitWake();
    pid_t records[16];
    const ssize_t got = read(reports[0], records, sizeof records);
    for (ssize_t i = 0; i < got / static_cast<ssize_t>(sizeof(pid_t)); ++i) {
      if (records[i] == 0) {
        finished = true;
      } else {
        children.push_back(records[i]);
        if (cut) EndChild(records[i]);
      }
    }
  }
  worker.join();
  calling = false;
  return !cut;
}

}  // namespace kloss
