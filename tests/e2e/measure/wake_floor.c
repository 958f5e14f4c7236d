// A program that only wakes every 15 ms, as the game's frame timer does, and does nothing else:
// its CPU time is the least any such program costs on this machine (the kernel's and, in a
// virtual machine, the host's cost of each wake-up). Prints that share of one core.
// Usage: wake_floor [seconds]
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double seconds(clockid_t clock) {
  struct timespec t;
  clock_gettime(clock, &t);
  return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(int argc, char** argv) {
  const int length = argc > 1 ? atoi(argv[1]) : 10;
  const double start = seconds(CLOCK_MONOTONIC);
  for (int i = 0; i < length * 66; ++i) poll(NULL, 0, 15);
  const double wall = seconds(CLOCK_MONOTONIC) - start;
  printf("%.2f%%\n", 100.0 * seconds(CLOCK_PROCESS_CPUTIME_ID) / wall);
  return 0;
}
