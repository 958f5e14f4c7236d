/* Prints the mean brightness (0..1) of a region of the root window, read with XGetImage: the
   screenshot tools refuse screens wider than 16000 pixels. Usage: region_mean W H X Y. Built by
   the tests that use it. */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  Display* display = XOpenDisplay(NULL);
  if (display == NULL) return 2;
  const int w = atoi(argv[1]), h = atoi(argv[2]), x = atoi(argv[3]), y = atoi(argv[4]);
  XImage* image = XGetImage(display, DefaultRootWindow(display), x, y, w, h, AllPlanes, ZPixmap);
  if (image == NULL) return 1;
  double sum = 0;
  for (int j = 0; j < h; ++j)
    for (int i = 0; i < w; ++i) {
      const unsigned long p = XGetPixel(image, i, j);
      sum += ((p >> 16 & 255) + (p >> 8 & 255) + (p & 255)) / 765.0;
    }
  printf("%f\n", sum / ((double)w * h));
  XDestroyImage(image);
  XCloseDisplay(display);
  return 0;
}
