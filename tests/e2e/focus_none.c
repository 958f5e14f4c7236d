/* Gives the keyboard focus to nobody (None), as a window manager may leave it when it goes, and
   prints the focus before. Built by the tests that use it. */
#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  Window focus;
  int revert;
  XGetInputFocus(display, &focus, &revert);
  printf("focus was 0x%lx\n", focus);
  XSetInputFocus(display, None, RevertToNone, CurrentTime);
  XSync(display, False);
  XCloseDisplay(display);
  return 0;
}
