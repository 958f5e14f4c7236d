/* Grabs pointer and keyboard on the root window, as a screen locker does, and lets go again.
   Prints both results; exits 0 only when both grabs succeeded. Built by the tests that use it. */
#include <X11/Xlib.h>
#include <stdio.h>

static const char* grab_name(int status) {
  switch (status) {
    case GrabSuccess: return "GrabSuccess";
    case AlreadyGrabbed: return "AlreadyGrabbed";
    case GrabInvalidTime: return "GrabInvalidTime";
    case GrabNotViewable: return "GrabNotViewable";
    case GrabFrozen: return "GrabFrozen";
    default: return "unknown";
  }
}

int main(void) {
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) {
    fprintf(stderr, "cannot open the display\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  int pointer = XGrabPointer(display, root, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                             GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
  int keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  printf("pointer %s keyboard %s\n", grab_name(pointer), grab_name(keyboard));
  if (pointer == GrabSuccess) XUngrabPointer(display, CurrentTime);
  if (keyboard == GrabSuccess) XUngrabKeyboard(display, CurrentTime);
  XCloseDisplay(display);
  return pointer == GrabSuccess && keyboard == GrabSuccess ? 0 : 1;
}
