/* Starts a program and prints the milliseconds until a window with the given
   title is mapped and viewable on the X display: a start-up timer that needs no
   help from the program it measures.
   Usage: installer_window_timer <title> <program> [args...] */
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Forks the program and searches the window tree from the root, pausing a millisecond between
   rounds, until find_viewable succeeds or 20 seconds pass. The clock starts before the fork, so
   process creation and loading count. The child is terminated and reaped in both cases, before the
   result is printed. */
static double now_ms(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

static int has_title(Display* dpy, Window w, const char* title) {
  Atom utf8 = XInternAtom(dpy, "UTF8_STRING", False);
  Atom net_name = XInternAtom(dpy, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = NULL;
  int found = 0;
  /* The length counts 32-bit units, so up to 4096 bytes are read; Xlib adds the zero byte that
     strcmp needs. */
  if (XGetWindowProperty(dpy, w, net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data != NULL) {
    found = strcmp((const char*)data, title) == 0;
    XFree(data);
  }
  return found;
}

static int find_viewable(Display* dpy, Window w, const char* title, int depth) {
  XWindowAttributes attrs;
  if (has_title(dpy, w, title) && XGetWindowAttributes(dpy, w, &attrs) && attrs.map_state == IsViewable) return 1;
  /* The root has depth 0, so windows down to depth 4 are tested; window managers often put a
     program's window inside a frame. */
  if (depth > 3) return 0;
  Window root, parent, *children = NULL;
  unsigned int n = 0;
  int found = 0;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = find_viewable(dpy, children[i], title, depth + 1);
    if (children) XFree(children);
  }
  return found;
}

/* A window can vanish between being listed and being queried; Xlib's default handler would end the
   timer on that error. */
static int ignore_errors(Display* d, XErrorEvent* e) {
  (void)d;
  (void)e;
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: %s <title> <program> [args...]\n", argv[0]);
    return 2;
  }
  Display* dpy = XOpenDisplay(NULL);
  if (!dpy) return 2;
  XSetErrorHandler(ignore_errors);
  const double start = now_ms();
  pid_t child = fork();
  if (child == 0) {
    execv(argv[2], argv + 2);
    /* Leaves without running exit handlers or flushing stdio buffers inherited from the parent. */
    _exit(127);
  }
  double elapsed = -1;
  while (now_ms() - start < 20000) {
    if (find_viewable(dpy, DefaultRootWindow(dpy), argv[1], 0)) {
      elapsed = now_ms() - start;
      break;
    }
    usleep(1000);
  }
  kill(child, SIGTERM);
  waitpid(child, NULL, 0);
  XCloseDisplay(dpy);
  if (elapsed < 0) {
    fprintf(stderr, "no window '%s' within 20 s\n", argv[1]);
    return 1;
  }
  printf("%.1f\n", elapsed);
  return 0;
}
