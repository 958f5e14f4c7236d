// A program that only polls an idle socket to the next 15 ms mark, as the game's idle loop
// waits on its display connection until its next tick, and does nothing else: its CPU time is
// the least any such program costs on this machine (the kernel's and, in a virtual machine, the
// host's cost of each wake-up). Prints that share of one core.
// Usage: wake_floor [seconds]
#define _GNU_SOURCE
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <time.h>

static int64_t micros(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return (int64_t)t.tv_sec * 1000000 + t.tv_nsec / 1000;
}

int main(int argc, char** argv) {
  const int length = argc > 1 ? atoi(argv[1]) : 10;
  // One end of a pair nobody writes to: a socket that never wakes us.
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 1;
  struct pollfd idle = {pair[0], POLLIN, 0};
  const int64_t start = micros(CLOCK_MONOTONIC);
  // The marks lie on a fixed 15 ms rhythm from the start; a late wake-up does not shift them.
  int64_t mark = start;
  for (int64_t now = start; now - start < (int64_t)length * 1000000; now = micros(CLOCK_MONOTONIC)) {
    while (mark <= now) mark += 15000;
    const struct timespec span = {(time_t)((mark - now) / 1000000), (long)((mark - now) % 1000000) * 1000};
    ppoll(&idle, 1, &span, NULL);
  }
  const double wall = (double)(micros(CLOCK_MONOTONIC) - start);
  printf("%.2f%%\n", 100.0 * (double)micros(CLOCK_PROCESS_CPUTIME_ID) / wall);
  return 0;
}
