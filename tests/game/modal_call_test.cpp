// A call that waits on a child process, as SDL's error box does, under the game's quit signals.
// Each case runs in a process of its own that plays the game (its quit handler set), so that a
// quit stays there; its "box" is a child forked inside the call, as SDL forks its X11 box, that
// waits for a click that never comes.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "sdl/EventWait.h"
#include "sdl/ModalCall.h"

namespace kloss {
namespace {

using namespace std::chrono_literals;

// A box as SDL shows one: a forked child that says who it is on `tell` and waits for OK
// (SIGUSR1 here); the caller waits for it however signals interrupt the wait.
void ShowBox(int tell) {
  const pid_t box = fork();
  if (box == 0) {
    struct sigaction ok {};
    ok.sa_handler = [](int) { _exit(0); };
    sigemptyset(&ok.sa_mask);
    sigaction(SIGUSR1, &ok, nullptr);
    const pid_t self = getpid();
    if (write(tell, &self, sizeof self) != sizeof self) _exit(1);
    for (;;) pause();
  }
  int status = 0;
  while (box > 0 && waitpid(box, &status, 0) < 0 && errno == EINTR) {
  }
}

// The game: a process of its own with the quit handler, running `body` for its exit status.
struct Game {
  pid_t pid = -1;
  int fromBox = -1;  // where its box says who it is

  explicit Game(const std::function<int(int tell)>& body) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
      CatchQuitSignals();
      _exit(body(fds[1]));
    }
    close(fds[1]);
    fromBox = fds[0];
  }
  ~Game() {
    if (pid > 0 && Status() == kStillRunning) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (fromBox >= 0) close(fromBox);
  }

  static constexpr int kStillRunning = -1000;

  // The box's process id, once it is up (-1 when none came within a few seconds).
  pid_t Box() const {
    pollfd watched{fromBox, POLLIN, 0};
    pid_t box = -1;
    if (poll(&watched, 1, 5000) == 1 && read(fromBox, &box, sizeof box) != sizeof box) box = -1;
    return box;
  }

  // How the game ended: its exit status, minus the signal that ended it, or kStillRunning after
  // a few seconds: no call here may wait longer.
  int Status() {
    if (ended_) return status_;
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        ended_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
        return status_;
      }
      std::this_thread::sleep_for(10ms);
    }
    return kStillRunning;
  }

 private:
  bool ended_ = false;
  int status_ = 0;
};

// The process is gone or a zombie: it shows nothing any more.
bool Ended(pid_t pid) {
  for (int i = 0; i < 300; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string number, name, state;
    if (!(stat >> number >> name >> state) || state == "Z") return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(ModalCall, AQuitSignalEndsTheCallAndItsBox) {
  for (const int signal : {SIGTERM, SIGINT}) {
    Game game([](int tell) { return CallUntilQuit([tell] { ShowBox(tell); }) ? 1 : 0; });
    const pid_t box = game.Box();
    ASSERT_GT(box, 0);
    kill(game.pid, signal);
    EXPECT_EQ(game.Status(), 0) << "the call was not cut short by signal " << signal;
    EXPECT_TRUE(Ended(box)) << "the box outlived the quit, signal " << signal;
  }
}

TEST(ModalCall, TheBoxDiesWithTheGameHoweverItDies) {
  for (const int signal : {SIGKILL, SIGHUP, SIGQUIT, SIGPIPE}) {
    Game game([](int tell) {
      CallUntilQuit([tell] { ShowBox(tell); });
      return 1;
    });
    const pid_t box = game.Box();
    ASSERT_GT(box, 0);
    kill(game.pid, signal);
    EXPECT_EQ(game.Status(), -signal);
    EXPECT_TRUE(Ended(box)) << "an orphan box after signal " << signal;
  }
}

TEST(ModalCall, ASignalToTheBoxIsNoQuitOfTheGame) {
  // The box's process shares the game's handler and wake pipe; neither may turn its SIGTERM into
  // a quit, or leave a byte behind that wakes every later wait at once.
  Game game([](int tell) {
    if (!CallUntilQuit([tell] { ShowBox(tell); })) return 1;
    if (QuitSignalled()) return 2;
    pollfd wake{QuitWakeFd(), POLLIN, 0};
    if (QuitWakeFd() < 0 || poll(&wake, 1, 0) != 0) return 3;
    return 0;
  });
  const pid_t box = game.Box();
  ASSERT_GT(box, 0);
  kill(box, SIGTERM);
  std::this_thread::sleep_for(50ms);
  kill(box, SIGUSR1);  // OK, should the box still be up
  EXPECT_EQ(game.Status(), 0);
}

TEST(ModalCall, AQuitBeforeTheCallSkipsIt) {
  Game game([](int) {
    raise(SIGTERM);
    bool ran = false;
    const bool answered = CallUntilQuit([&] { ran = true; });
    return answered || ran ? 1 : 0;
  });
  EXPECT_EQ(game.Status(), 0);
}

TEST(ModalCall, ACallThatWaitsOnNothingOfOursStillEndsAtAQuit) {
  // SDL shows its box in the game's own process where it cannot fork: nothing to kill.
  Game game([](int) {
    std::thread quit([] {
      std::this_thread::sleep_for(100ms);
      kill(getpid(), SIGTERM);
    });
    quit.detach();
    CallUntilQuit([] { std::this_thread::sleep_for(60s); });
    return 1;
  });
  EXPECT_EQ(game.Status(), 0);
}

TEST(ModalCall, AnsweredBoxReturnsTrue) {
  Game game([](int tell) { return CallUntilQuit([tell] { ShowBox(tell); }) ? 0 : 1; });
  const pid_t box = game.Box();
  ASSERT_GT(box, 0);
  kill(box, SIGUSR1);
  EXPECT_EQ(game.Status(), 0);
}

}  // namespace
}  // namespace kloss
