/* Preloaded into the game by game_signal_e2e.sh: raises KLOSS_SIGNAL (TERM or INT) from inside
   the game's KLOSS_SIGNAL_AT-th pointer read, that is in the middle of a tick, between two of
   the loop's waits, and writes the time it did so (CLOCK_REALTIME, ns) to KLOSS_SIGNAL_STAMP.
   A shell starts background jobs with SIGINT ignored; the game is to get it as from a terminal. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

__attribute__((constructor)) static void as_from_a_terminal(void) { signal(SIGINT, SIG_DFL); }

static void maybe_raise(void) {
  static long calls;
  const char* at = getenv("KLOSS_SIGNAL_AT");
  if (!at || ++calls != atol(at)) return;
  const char* which = getenv("KLOSS_SIGNAL");
  int number = which && strcmp(which, "INT") == 0 ? SIGINT : SIGTERM;
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  FILE* f = fopen(getenv("KLOSS_SIGNAL_STAMP"), "w");
  if (f) {
    fprintf(f, "%lld\n", (long long)t.tv_sec * 1000000000LL + t.tv_nsec);
    fclose(f);
  }
  raise(number);
}

uint32_t SDL_GetMouseState(int* x, int* y) {
  static uint32_t (*real)(int*, int*);
  if (!real) real = (uint32_t (*)(int*, int*))dlsym(RTLD_NEXT, "SDL_GetMouseState");
  maybe_raise();
  return real(x, y);
}

uint32_t SDL_GetGlobalMouseState(int* x, int* y) {
  static uint32_t (*real)(int*, int*);
  if (!real) real = (uint32_t (*)(int*, int*))dlsym(RTLD_NEXT, "SDL_GetGlobalMouseState");
  maybe_raise();
  return real(x, y);
}
