/* sharp_reference <picture.ppm> <screen.ppm> <slack>: holds a screenshot of the game against its
 * 640x480 picture scaled here, in floating point and apart from the game's code, by the rule the
 * game follows: the largest 4:3 area, centred, black around it; inside, the picture enlarged
 * nearest-neighbour by the next whole factor at or above the real one and sampled linearly at each
 * screen pixel's centre. Off the seams a screen pixel must be its picture pixel exactly; on a seam
 * within <slack> of the blend of the two (rounding, and a 16-bit screen's coarser steps). Prints
 * the counts; exit status 0 when the screenshot holds, 1 when not, 2 on bad input. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

typedef struct {
  int w, h;
  unsigned char *rgb;
} Image;

static int read_number(FILE *f) {
  int c, n = 0;
  do {
    c = fgetc(f);
    if (c == '#')
      while (c != '\n' && c != EOF) c = fgetc(f);
  } while (c == ' ' || c == '\n' || c == '\r' || c == '\t');
  if (c < '0' || c > '9') return -1;
  for (; c >= '0' && c <= '9'; c = fgetc(f)) n = n * 10 + (c - '0');
  return n; /* the one blank after the number is consumed */
}

static int read_ppm(const char *path, Image *image) {
  FILE *f = fopen(path, "rb");
  if (f == NULL || fgetc(f) != 'P' || fgetc(f) != '6') return 0;
  image->w = read_number(f);
  image->h = read_number(f);
  if (image->w <= 0 || image->h <= 0 || read_number(f) != 255) return 0;
  const size_t size = (size_t)image->w * (size_t)image->h * 3;
  image->rgb = malloc(size);
  const int ok = image->rgb != NULL && fread(image->rgb, 1, size, f) == size;
  fclose(f);
  return ok;
}

/* Along one axis: for screen pixel o of out, the picture pixels a and b = a or a + 1 and the
 * weight of b; the weight is 0 off the seams. */
static void sample(int o, int out, int in, int *a, int *b, double *weight) {
  const int k = (out + in - 1) / in; /* the next whole factor */
  const int big = in * k;
  double p = (o + 0.5) * big / out - 0.5;
  if (p < 0) p = 0;
  int i = (int)floor(p);
  if (i > big - 1) i = big - 1;
  const int j = i + 1 < big ? i + 1 : big - 1;
  *a = i / k;
  *b = j / k;
  *weight = *a == *b ? 0 : p - i;
}

int main(int argc, char **argv) {
  Image picture, screen;
  if (argc != 4 || !read_ppm(argv[1], &picture) || !read_ppm(argv[2], &screen)) {
    fprintf(stderr, "usage: sharp_reference picture.ppm screen.ppm slack (binary PPM, 255)\n");
    return 2;
  }
  if (picture.w != 640 || picture.h != 480) {
    fprintf(stderr, "the picture is %dx%d, not 640x480\n", picture.w, picture.h);
    return 2;
  }
  const double slack = atof(argv[3]);
  int vw, vh;
  if ((long)screen.w * 3 <= (long)screen.h * 4) {
    vw = screen.w;
    vh = (int)((long)screen.w * 3 / 4);
  } else {
    vh = screen.h;
    vw = (int)((long)screen.h * 4 / 3);
  }
  const int vx = (screen.w - vw) / 2, vy = (screen.h - vh) / 2;

  long exact = 0, seams = 0, corners = 0, wrong = 0, bars = 0;
  double worst = 0;
  for (int y = 0; y < screen.h; ++y) {
    int ya = 0, yb = 0;
    double wy = 0;
    const int inside_y = y >= vy && y < vy + vh;
    if (inside_y) sample(y - vy, vh, 480, &ya, &yb, &wy);
    for (int x = 0; x < screen.w; ++x) {
      const unsigned char *have = screen.rgb + ((size_t)y * screen.w + x) * 3;
      if (!inside_y || x < vx || x >= vx + vw) {
        if (have[0] | have[1] | have[2]) {
          if (bars++ < 5) fprintf(stderr, "bar pixel %d,%d is not black\n", x, y);
        }
        continue;
      }
      int xa, xb;
      double wx;
      sample(x - vx, vw, 640, &xa, &xb, &wx);
      const unsigned char *p00 = picture.rgb + ((size_t)ya * 640 + xa) * 3;
      const unsigned char *p01 = picture.rgb + ((size_t)ya * 640 + xb) * 3;
      const unsigned char *p10 = picture.rgb + ((size_t)yb * 640 + xa) * 3;
      const unsigned char *p11 = picture.rgb + ((size_t)yb * 640 + xb) * 3;
      const int on_seam = wx != 0 || wy != 0;
      if (on_seam) {
        ++seams;
        corners += wx != 0 && wy != 0;
      } else {
        ++exact;
      }
      for (int c = 0; c < 3; ++c) {
        const double want = (p00[c] * (1 - wx) + p01[c] * wx) * (1 - wy) + (p10[c] * (1 - wx) + p11[c] * wx) * wy;
        const double off = fabs(have[c] - want);
        if (on_seam && off > worst) worst = off;
        if (off > (on_seam ? slack : 0)) {
          if (wrong++ < 5)
            fprintf(stderr, "%s pixel %d,%d channel %d is %d, not %.1f\n", on_seam ? "seam" : "block", x, y, c,
                    have[c], want);
          break;
        }
      }
    }
  }
  printf("%dx%d: picture %dx%d at %d,%d; %ld block pixels, %ld seam pixels (%ld where seams cross), "
         "worst seam difference %.2f; %ld wrong, %ld bar pixels not black\n",
         screen.w, screen.h, vw, vh, vx, vy, exact, seams, corners, worst, wrong, bars);
  return wrong == 0 && bars == 0 ? 0 : 1;
}
