/* Preloaded into the game by game_wayland_e2e.sh: hides the compositor's wp_presentation global,
   as on a compositor without presentation feedback. A Wayland client knows the globals by their
   interface names, compared with strcmp; here "wp_presentation" equals no name. Written out
   rather than passed on to the C library's strcmp, which the loader itself calls early. */
#include <string.h>

static int same(const char* a, const char* b) {
  while (*a && *a == *b) ++a, ++b;
  return (unsigned char)*a - (unsigned char)*b;
}

int strcmp(const char* a, const char* b) {
  static const char hidden[] = "wp_presentation";
  if (same(a, hidden) == 0 || same(b, hidden) == 0) return a == b ? 0 : 1;
  return same(a, b);
}
