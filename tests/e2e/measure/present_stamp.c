/* Preloaded into the game by the measuring scripts: stamps the wall-clock time of the first two
   presents on stderr (a black one from the display set-up, then the first frame of the menu).
   A frame goes through the window surface (SDL_UpdateWindowSurfaceRects, shown when it returns)
   or through the Present extension (xcb_present_pixmap, stamped as it is sent: the server shows
   a frame at once until the display's blanks are learnt). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <time.h>
#include <xcb/present.h>

static void stamp(void) {
  static int n;
  struct timespec t;
  clock_gettime(CLOCK_REALTIME, &t);
  if (n++ < 2) fprintf(stderr, "PRESENT %ld%03ld\n", (long)t.tv_sec, t.tv_nsec / 1000000);
}

int SDL_UpdateWindowSurfaceRects(void* w, const void* rects, int n_rects) {
  static int (*real)(void*, const void*, int);
  if (!real) real = (int (*)(void*, const void*, int))dlsym(RTLD_NEXT, "SDL_UpdateWindowSurfaceRects");
  int result = real(w, rects, n_rects);
  stamp();
  return result;
}

typedef xcb_void_cookie_t (*present_pixmap_fn)(xcb_connection_t*, xcb_window_t, xcb_pixmap_t, uint32_t,
                                               xcb_xfixes_region_t, xcb_xfixes_region_t, int16_t, int16_t,
                                               xcb_randr_crtc_t, xcb_sync_fence_t, xcb_sync_fence_t, uint32_t,
                                               uint64_t, uint64_t, uint64_t, uint32_t, const xcb_present_notify_t*);

xcb_void_cookie_t xcb_present_pixmap(xcb_connection_t* c, xcb_window_t window, xcb_pixmap_t pixmap, uint32_t serial,
                                     xcb_xfixes_region_t valid, xcb_xfixes_region_t update, int16_t x_off,
                                     int16_t y_off, xcb_randr_crtc_t target_crtc, xcb_sync_fence_t wait_fence,
                                     xcb_sync_fence_t idle_fence, uint32_t options, uint64_t target_msc,
                                     uint64_t divisor, uint64_t remainder, uint32_t notifies_len,
                                     const xcb_present_notify_t* notifies) {
  static present_pixmap_fn real;
  if (!real) real = (present_pixmap_fn)dlsym(RTLD_NEXT, "xcb_present_pixmap");
  xcb_void_cookie_t cookie = real(c, window, pixmap, serial, valid, update, x_off, y_off, target_crtc, wait_fence,
                                  idle_fence, options, target_msc, divisor, remainder, notifies_len, notifies);
  // The game flushes right after; the request reaches the server within microseconds.
  stamp();
  return cookie;
}
