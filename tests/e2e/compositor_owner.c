/* Prints the window that owns the compositing manager's selection _NET_WM_CM_S<screen> of the
   default screen, or "none"; the exit status is 0 only when a compositor owns it. Built by the
   tests that start a compositor. */
#include <X11/Xlib.h>
#include <stdio.h>

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  char name[32];
  snprintf(name, sizeof name, "_NET_WM_CM_S%d", DefaultScreen(display));
  const Window owner = XGetSelectionOwner(display, XInternAtom(display, name, False));
  if (owner == None)
    printf("none\n");
  else
    printf("0x%lx\n", owner);
  XCloseDisplay(display);
  return owner == None ? 1 : 0;
}
