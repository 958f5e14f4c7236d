/* What the watchers of the game's frames share: the monotonic clock in µs and the order of
   times for sorting them. */
#ifndef KLOSS_WATCH_CLOCK_H
#define KLOSS_WATCH_CLOCK_H

#include <stdint.h>
#include <time.h>

static inline uint64_t now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (uint64_t)t.tv_sec * 1000000u + (uint64_t)t.tv_nsec / 1000u;
}

static inline int cmp_u64(const void* a, const void* b) {
  uint64_t x = *(const uint64_t*)a, y = *(const uint64_t*)b;
  return x < y ? -1 : x > y;
}

#endif
