/* Watches a resting game from another X client: how soon it answers after a long rest.
     rest_watch WINDOW REST_MS MOVES X Y KEYCODE
   Holds the pointer still at (X, Y) for REST_MS, then moves it 40 pixels by XTest and waits for
   the game's next frame (Damage on its window), MOVES times, each move the other way; then,
   after one more rest, presses and releases KEYCODE and waits for the frame that answers it.
   The display's blanks come from Present (NotifyMSC on a window of our own). Prints, one per
   line as name=value: the frames the game drew while at rest (from 100 ms after an answer to
   the next move), the answers missing (no frame within a second), the latency of each answer
   (largest and median, µs) and the most blanks that came between a move or key and its answer. */
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <xcb/damage.h>
#include <xcb/present.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include "watch_clock.h"

static xcb_connection_t* c;
static xcb_special_event_t* special;
static xcb_window_t mine;
static uint8_t damage_event;
static xcb_damage_damage_t damage;
static uint64_t asked, last_msc;
static uint64_t blank_t[100000];
static int blanks;

/* Reads what has come until `until` (µs) or, when `stop_at_frame`, the first frame after
   `from`; returns the time of that frame (0: none). Frames at other times count in *others. */
static uint64_t watch(uint64_t until, int stop_at_frame, uint64_t from, int* others) {
  for (;;) {
    uint64_t t = now_us();
    if (t >= until) return 0;
    struct pollfd p = {xcb_get_file_descriptor(c), POLLIN, 0};
    poll(&p, 1, (int)((until - t) / 1000) + 1);
    xcb_generic_event_t* e;
    uint64_t frame = 0;
    while ((e = xcb_poll_for_event(c)) != NULL) {
      if ((e->response_type & 0x7f) == damage_event) {
        uint64_t at = now_us();
        xcb_damage_subtract(c, damage, XCB_NONE, XCB_NONE);
        xcb_flush(c);
        if (stop_at_frame && at >= from && frame == 0)
          frame = at;
        else if (others && at >= from)
          ++*others;
      }
      free(e);
    }
    while ((e = xcb_poll_for_special_event(c, special)) != NULL) {
      xcb_present_complete_notify_event_t* done = (xcb_present_complete_notify_event_t*)e;
      if (done->msc > last_msc && blanks < 100000) blank_t[blanks++] = done->ust;
      if (done->msc > last_msc) last_msc = done->msc;
      if (asked < done->msc) asked = done->msc;
      while (asked < done->msc + 8) xcb_present_notify_msc(c, mine, 0, ++asked, 0, 0);
      xcb_flush(c);
      free(e);
    }
    if (frame) return frame;
  }
}

static int blanks_between(uint64_t a, uint64_t b) {
  int n = 0;
  for (int i = 0; i < blanks; ++i)
    if (blank_t[i] > a && blank_t[i] <= b) ++n;
  return n;
}

int main(int argc, char** argv) {
  if (argc != 7) {
    fprintf(stderr, "usage: rest_watch WINDOW REST_MS MOVES X Y KEYCODE\n");
    return 2;
  }
  xcb_window_t game = (xcb_window_t)strtoul(argv[1], NULL, 0);
  uint64_t rest = (uint64_t)atol(argv[2]) * 1000;
  int moves = atoi(argv[3]), x = atoi(argv[4]), y = atoi(argv[5]), keycode = atoi(argv[6]);

  c = xcb_connect(NULL, NULL);
  if (xcb_connection_has_error(c)) return 2;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_query_extension_reply_t* present = xcb_get_extension_data(c, &xcb_present_id);
  const xcb_query_extension_reply_t* dmg = xcb_get_extension_data(c, &xcb_damage_id);
  if (!present || !present->present || !dmg || !dmg->present) return 2;
  damage_event = dmg->first_event + XCB_DAMAGE_NOTIFY;
  mine = xcb_generate_id(c);
  xcb_create_window(c, XCB_COPY_FROM_PARENT, mine, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    screen->root_visual, 0, NULL);
  free(xcb_present_query_version_reply(c, xcb_present_query_version(c, 1, 2), NULL));
  xcb_present_event_t eid = xcb_generate_id(c);
  xcb_present_select_input(c, eid, mine, XCB_PRESENT_EVENT_MASK_COMPLETE_NOTIFY);
  special = xcb_register_for_special_xge(c, &xcb_present_id, eid, NULL);
  xcb_present_notify_msc(c, mine, 0, 0, 1, 0);
  free(xcb_damage_query_version_reply(c, xcb_damage_query_version(c, 1, 1), NULL));
  damage = xcb_generate_id(c);
  xcb_damage_create(c, damage, game, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
  xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, (int16_t)x, (int16_t)y, 0);
  xcb_flush(c);
  watch(now_us() + 500000, 0, UINT64_MAX, NULL); /* the game shows where the pointer is */

  uint64_t lat[64];
  int nlat = 0, missing = 0, at_rest = 0, most_blanks = 0;
  for (int i = 0; i <= moves && i < 63; ++i) {
    uint64_t rest_from = now_us() + 100000;
    watch(now_us() + rest, 0, rest_from, &at_rest);
    uint64_t t0 = now_us();
    if (i < moves) {
      x += i % 2 ? -40 : 40;
      xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, screen->root, (int16_t)x, (int16_t)y, 0);
    } else {
      xcb_test_fake_input(c, XCB_KEY_PRESS, (uint8_t)keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
      xcb_test_fake_input(c, XCB_KEY_RELEASE, (uint8_t)keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(c);
    uint64_t t1 = watch(t0 + 1000000, 1, t0, NULL);
    if (!t1) {
      ++missing;
      continue;
    }
    lat[nlat++] = t1 - t0;
    /* The blanks that came meanwhile are reported a little after them. */
    watch(now_us() + 40000, 0, UINT64_MAX, NULL);
    int b = blanks_between(t0, t1);
    if (b > most_blanks) most_blanks = b;
  }
  uint64_t largest = 0;
  for (int i = 0; i < nlat; ++i)
    if (lat[i] > largest) largest = lat[i];
  qsort(lat, (size_t)nlat, sizeof *lat, cmp_u64);
  printf("frames_at_rest=%d\n", at_rest);
  printf("answers_missing=%d\n", missing);
  printf("answers=%d\n", nlat);
  printf("latency_max_us=%llu\n", (unsigned long long)largest);
  printf("latency_median_us=%llu\n", (unsigned long long)(nlat ? lat[(nlat - 1) / 2] : 0));
  printf("most_blanks_before_answer=%d\n", most_blanks);
  printf("blanks_seen=%d\n", blanks);
  return 0;
}
