/* Watches a game window from another X client, as a person at the screen would see it:
     blank_watch WINDOW SECONDS ROW X0 X1
   The display's vertical blanks come from the Present extension (NotifyMSC on a window of our
   own), the game's frames from a Damage object on its window, and what reaches the screen from
   one on the root window (under a compositor its own frames; without one, the game's again).
   A second connection moves the
   pointer by XTest every 4 ms, 6 pixels a step, from X0 to X1 and back to X0 at once, on screen row ROW,
   and each frame's bat is read from that row, so each frame tells which pointer move it shows.
   Prints, one per line as name=value: the refresh rate (0 without Present), frames a second,
   the share of refreshes with no new frame and with two or more, the median distance of a frame
   from its nearest blank, and the pointer-to-screen latency (median, 90th percentile): for each
   move, the time until a frame first shows it or a later one. The same figures for what
   reaches the screen follow with the prefix screen_. */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <poll.h>
#include <xcb/damage.h>
#include <xcb/present.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "watch_clock.h"

#define MAX_MOVES 40000
#define MAX_FRAMES 8000
#define MAX_BLANKS 8000
#define STEP_US 4000
#define STEP_PX 6
#define CLUSTER_US 2000

static uint64_t percentile(uint64_t* v, int n, int p) {
  if (n == 0) return 0;
  qsort(v, (size_t)n, sizeof *v, cmp_u64);
  return v[(n - 1) * p / 100];
}

static struct { uint64_t t; int x; } moves[MAX_MOVES];
static volatile int move_count;
static volatile int moving = 1;
static int row, x0, x1;

static void* mover(void* arg) {
  (void)arg;
  xcb_connection_t* c = xcb_connect(NULL, NULL);
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  int x = x0;
  struct timespec next;
  clock_gettime(CLOCK_MONOTONIC, &next);
  while (moving && move_count < MAX_MOVES) {
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root, (int16_t)x, (int16_t)row, 0);
    xcb_flush(c);
    moves[move_count].t = now_us();
    moves[move_count].x = x;
    __atomic_add_fetch(&move_count, 1, __ATOMIC_RELEASE);
    /* A sawtooth: a turn would show the same place twice and make a frame that changes nothing. */
    x += STEP_PX;
    if (x > x1) x = x0;
    next.tv_nsec += STEP_US * 1000;
    if (next.tv_nsec >= 1000000000) { next.tv_nsec -= 1000000000; ++next.tv_sec; }
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, NULL);
  }
  xcb_disconnect(c);
  return NULL;
}

/* The middle of the bright run on the row: the bat. -1 when there is none. */
static int bat_centre(xcb_connection_t* c, xcb_window_t w, int width) {
  xcb_get_image_reply_t* img = xcb_get_image_reply(
      c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, w, 0, (int16_t)row, (uint16_t)width, 1, ~0u), NULL);
  if (!img) return -1;
  const uint32_t* px = (const uint32_t*)xcb_get_image_data(img);
  int first = -1, last = -1;
  for (int i = 0; i < width; ++i) {
    uint32_t p = px[i];
    int lum = (int)((p >> 16) & 255) + (int)((p >> 8) & 255) + (int)(p & 255);
    if (lum > 120) { if (first < 0) first = i; last = i; }
  }
  free(img);
  return first < 0 ? -1 : (first + last) / 2;
}

/* The figures of one series of frames (times and bat places) against the blanks. */
static void report(const char* prefix, const uint64_t* frame_t, const int* frame_x, int frames, const uint64_t* blank_t,
                   int blanks, double span, int nmoves, int offset) {
  /* Frames per refresh: each frame counted at the blank nearest to it, over the whole blanks. */
  uint64_t* offsets = calloc((size_t)frames + 1, sizeof(uint64_t));
  int noffsets = 0, empty = 0, doubled = 0, counted = 0, early_frames = 0;
  int longest_gap = 0, last_near = -1; /* the most refreshes from one frame's blank to the next's */
  if (blanks > 2) {
    int* per = calloc((size_t)blanks, sizeof(int));
    for (int f = 0, b = 0; f < frames; ++f) {
      while (b + 1 < blanks && blank_t[b + 1] <= frame_t[f]) ++b;
      int near = b;
      if (b + 1 < blanks && blank_t[b + 1] - frame_t[f] < frame_t[f] - blank_t[b]) near = b + 1;
      if (frame_t[f] < blank_t[0]) continue;
      ++per[near];
      if (last_near >= 0 && near - last_near > longest_gap) longest_gap = near - last_near;
      last_near = near;
      uint64_t d = frame_t[f] > blank_t[near] ? frame_t[f] - blank_t[near] : blank_t[near] - frame_t[f];
      offsets[noffsets++] = d;
      if (frame_t[f] < blank_t[near]) ++early_frames;
    }
    for (int b = 1; b + 1 < blanks; ++b) {
      ++counted;
      if (per[b] == 0) ++empty;
      if (per[b] >= 2) ++doubled;
    }
    free(per);
  }
  double period = blanks > 1 ? (double)(blank_t[blanks - 1] - blank_t[0]) / (blanks - 1) : 0;

  /* Latency: each frame shows the latest move at its bat's place; a move's latency is the time
     until the first frame that shows it or a later one. Moves near the turns are left out. */
  int* shown = malloc(sizeof(int) * ((size_t)frames + 1));
  for (int f = 0, j = 0; f < frames; ++f) {
    shown[f] = -1;
    while (j < nmoves && moves[j].t < frame_t[f]) ++j;
    if (frame_x[f] < 0) continue;
    for (int k = j - 1; k >= 0 && k >= j - 2000; --k)
      if (abs(moves[k].x + offset - frame_x[f]) <= STEP_PX / 2) { shown[f] = k; break; }
  }
  uint64_t* lat = malloc(sizeof(uint64_t) * ((size_t)nmoves + 1));
  int nlat = 0;
  for (int i = 0, f = 0; i < nmoves; ++i) {
    if (moves[i].x < x0 + 30 || moves[i].x > x1 - 30) continue;
    while (f < frames && frame_t[f] <= moves[i].t) ++f;
    for (int g = f; g < frames; ++g)
      if (shown[g] >= i) { lat[nlat++] = frame_t[g] - moves[i].t; break; }
  }

  printf("%srefresh_hz=%.2f\n", prefix, period > 0 ? 1e6 / period : 0.0);
  printf("%sframes_per_s=%.2f\n", prefix, frames / span);
  printf("%srefreshes=%d\n", prefix, counted);
  printf("%sempty_pct=%.2f\n", prefix, counted ? 100.0 * empty / counted : 0.0);
  printf("%sdouble_pct=%.2f\n", prefix, counted ? 100.0 * doubled / counted : 0.0);
  printf("%sdouble_count=%d\n", prefix, doubled);
  printf("%slongest_gap_refreshes=%d\n", prefix, longest_gap);
  printf("%soffset_median_us=%llu\n", prefix, (unsigned long long)percentile(offsets, noffsets, 50));
  printf("%soffset_p90_us=%llu\n", prefix, (unsigned long long)percentile(offsets, noffsets, 90));
  printf("%sframes_before_blank_pct=%.1f\n", prefix, noffsets ? 100.0 * early_frames / noffsets : 0.0);
  printf("%slatency_samples=%d\n", prefix, nlat);
  printf("%slatency_median_us=%llu\n", prefix, (unsigned long long)percentile(lat, nlat, 50));
  printf("%slatency_p90_us=%llu\n", prefix, (unsigned long long)percentile(lat, nlat, 90));
  free(offsets);
  free(shown);
  free(lat);
}

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr, "usage: blank_watch WINDOW SECONDS ROW X0 X1\n");
    return 2;
  }
  xcb_window_t game = (xcb_window_t)strtoul(argv[1], NULL, 0);
  double seconds = atof(argv[2]);
  row = atoi(argv[3]);
  x0 = atoi(argv[4]);
  x1 = atoi(argv[5]);

  xcb_connection_t* c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_get_geometry_reply_t* geo = xcb_get_geometry_reply(c, xcb_get_geometry(c, game), NULL);
  if (!geo) { fprintf(stderr, "no window %s\n", argv[1]); return 2; }
  int width = geo->width;
  free(geo);

  /* Blanks: NotifyMSC on an unmapped window of our own, eight blanks asked ahead. */
  const xcb_query_extension_reply_t* present_ext = xcb_get_extension_data(c, &xcb_present_id);
  int have_present = present_ext && present_ext->present;
  xcb_special_event_t* special = NULL;
  xcb_window_t mine = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, mine, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, NULL);
  if (have_present) {
    free(xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 2), NULL));
    xcb_present_event_t eid = xcb_generate_id(c);
    xcb_present_select_input(c, eid, mine, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
    special = xcb_register_for_special_xge(c, &xcb_present_id, eid, NULL);
    xcb_present_notify_msc(c, mine, 0, 0, 1, 0);
  }
  free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
  xcb_damage_damage_t damage = xcb_generate_id(c);
  xcb_damage_create(c, damage, game, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  xcb_damage_damage_t screen_damage = xcb_generate_id(c);
  xcb_damage_create(c, screen_damage, screen->root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  xcb_flush(c);

  /* The bat's offset from the pointer, with the pointer at rest in the middle. */
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, (int16_t)((x0 + x1) / 2), (int16_t)row, 0);
  xcb_flush(c);
  struct timespec rest = {0, 300000000};
  nanosleep(&rest, NULL);
  int offset = bat_centre(c, game, width) - (x0 + x1) / 2;

  static uint64_t frame_t[MAX_FRAMES], screen_t[MAX_FRAMES], blank_t[MAX_BLANKS];
  static int frame_x[MAX_FRAMES], screen_x[MAX_FRAMES];
  int frames = 0, screens = 0, blanks = 0;
  uint64_t asked = 0, last_msc = 0; /* the highest blank asked for, and reported */
  pthread_t thread;
  pthread_create(&thread, NULL, mover, NULL);
  uint64_t start = now_us(), end = start + (uint64_t)(seconds * 1e6);
  while (now_us() < end) {
    struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&p, 1, 5);
    xcb_generic_event_t* e;
    while ((e = xcb_poll_for_event(c)) != NULL) {
      uint64_t t = now_us();
      if ((e->response_type & 0x7f) == xcb_get_extension_data(c, &xcb_damage_id)->first_event + XCB_DAMAGE_NOTIFY) {
        const xcb_damage_notify_event_t* d = (const xcb_damage_notify_event_t*)e;
        const int on_screen = d->damage == screen_damage;
        xcb_damage_subtract(c, d->damage, XCB_NONE, XCB_NONE);
        xcb_flush(c);
        uint64_t* times = on_screen ? screen_t : frame_t;
        int* places = on_screen ? screen_x : frame_x;
        int* count = on_screen ? &screens : &frames;
        const xcb_window_t from = on_screen ? screen->root : game;
        /* A frame sent as several images (no shared memory) damages the window several
           times within a moment: one frame. */
        if (*count > 0 && t - times[*count - 1] < CLUSTER_US) {
          places[*count - 1] = bat_centre(c, from, width);
        } else if (*count < MAX_FRAMES) {
          times[*count] = t;
          places[*count] = bat_centre(c, from, width);
          ++*count;
        }
      }
      free(e);
    }
    while (special && (e = xcb_poll_for_special_event(c, special)) != NULL) {
      xcb_present_complete_notify_event_t* done = (xcb_present_complete_notify_event_t*)e;
      /* Blanks asked for ahead that had passed (as after the calibration) come at once: only
         the first report of each blank counts. */
      if (done->msc > last_msc && done->ust >= start && blanks < MAX_BLANKS) blank_t[blanks++] = done->ust;
      if (done->msc > last_msc) last_msc = done->msc;
      if (asked < done->msc) asked = done->msc;
      while (asked < done->msc + 8) xcb_present_notify_msc(c, mine, 0, ++asked, 0, 0);
      xcb_flush(c);
      free(e);
    }
  }
  moving = 0;
  pthread_join(thread, NULL);
  int nmoves = __atomic_load_n(&move_count, __ATOMIC_ACQUIRE);
  double span = (double)(end - start) / 1e6;

  report("", frame_t, frame_x, frames, blank_t, blanks, span, nmoves, offset);
  report("screen_", screen_t, screen_x, screens, blank_t, blanks, span, nmoves, offset);
  printf("bat_offset_px=%d\n", offset);
  return 0;
}
