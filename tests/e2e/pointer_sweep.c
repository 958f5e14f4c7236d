// Moves the pointer as a player's hand does (the measured menu with the pointer moving, the
// ticks that keep coming in the signal test): by XTest every 8 ms (a 125 Hz mouse), 6 pixels a step across row Y from X0 to X1 and back.
// Usage: pointer_sweep SECONDS Y X0 X1
#include <stdint.h>
#include <stdlib.h>
#include <time.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const double seconds = atof(argv[1]);
  const int y = atoi(argv[2]), x0 = atoi(argv[3]), x1 = atoi(argv[4]);
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return 2;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  const long steps = (long)(seconds * 125);
  int x = x0, dx = 6;
  for (long i = 0; i < steps; ++i) {
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, (int16_t)x, (int16_t)y, 0);
    xcb_flush(c);
    if (x + dx > x1 || x + dx < x0) dx = -dx;
    x += dx;
    next.tv_nsec += 8000000;
    if (next.tv_nsec >= 1000000000) {
      next.tv_nsec -= 1000000000;
      ++next.tv_sec;
    }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
  }
  xcb_disconnect(c);
  return 0;
}
