/* Preloaded into the game by the measuring scripts: stamps the wall-clock time of the first two
   presents on stderr (a black one from the display set-up, then the first frame of the menu). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <time.h>
int SDL_UpdateWindowSurfaceRects(void* w, const void* rects, int n_rects) {
  static int (*real)(void*, const void*, int);
  static int n;
  if (!real) real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  int result = real(w, rects, n_rects);
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  if (n++ < 2) fprintf(stderr, "PRESENT %ld%03ld\n", (long)t.tv_sec, t.tv_nsec / 1000000);
  return result;
}
