/* Preloaded into the game by the frame memory tests. With KLOSS_NO_MEMFD set, memfd_create
   fails as on a kernel without it; with KLOSS_REFUSE_MEMFD, the server is sent a pipe in its
   place, which it cannot map and refuses. With KLOSS_STOP_PID set, the X server of that process
   id is stopped (SIGSTOP) right after the first frame memory is made, before the server can
   answer its attach, and KLOSS_STOP_MARK is written. Each shared-memory pixmap asked for adds a
   line to KLOSS_PIXMAP_LOG; the first KLOSS_FAIL_PIXMAPS of them are refused (a depth no
   server has). With KLOSS_NO_PRESENT set, the server seems to lack the Present extension (Xvfb
   cannot be started without it). */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/types.h>
#include <string.h>
#include <unistd.h>
#include <xcb/shm.h>
#include <xcb/xcbext.h>

static void stop_server(void) {
  static int stopped;
  const char* pid = getenv("KLOSS_STOP_PID");
  if (stopped || !pid) return;
  stopped = 1;
  kill((pid_t)atol(pid), SIGSTOP);
  FILE* f = fopen(getenv("KLOSS_STOP_MARK"), "w");
  if (f) fclose(f);
}

int memfd_create(const char* name, unsigned int flags) {
  static int (*real)(const char*, unsigned int);
  if (getenv("KLOSS_NO_MEMFD")) {
    errno = ENOSYS;
    return -1;
  }
  if (!real) real = (int (*)(const char*, unsigned int))dlsym(RTLD_NEXT, "memfd_create");
  int fd = real(name, flags);
  if (fd >= 0) stop_server();
  return fd;
}

int shmget(key_t key, size_t size, int flags) {
  static int (*real)(key_t, size_t, int);
  if (!real) real = (int (*)(key_t, size_t, int))dlsym(RTLD_NEXT, "shmget");
  int id = real(key, size, flags);
  if (id >= 0) stop_server();
  return id;
}

xcb_void_cookie_t xcb_shm_attach_fd_checked(xcb_connection_t* c, xcb_shm_seg_t seg, int32_t fd, uint8_t ro) {
  static xcb_void_cookie_t (*real)(xcb_connection_t*, xcb_shm_seg_t, int32_t, uint8_t);
  if (!real) real = (xcb_void_cookie_t (*)(xcb_connection_t*, xcb_shm_seg_t, int32_t, uint8_t))dlsym(RTLD_NEXT, "xcb_shm_attach_fd_checked");
  int ends[2];
  if (getenv("KLOSS_REFUSE_MEMFD") && pipe(ends) == 0) {
    close(fd);
    close(ends[1]);
    fd = ends[0];
  }
  return real(c, seg, fd, ro);
}

xcb_void_cookie_t xcb_shm_create_pixmap_checked(xcb_connection_t* c, xcb_pixmap_t pid, xcb_drawable_t d,
                                                uint16_t w, uint16_t h, uint8_t depth, xcb_shm_seg_t seg,
                                                uint32_t offset) {
  static xcb_void_cookie_t (*real)(xcb_connection_t*, xcb_pixmap_t, xcb_drawable_t, uint16_t, uint16_t, uint8_t,
                                   xcb_shm_seg_t, uint32_t);
  static long made;
  if (!real)
    real = (xcb_void_cookie_t (*)(xcb_connection_t*, xcb_pixmap_t, xcb_drawable_t, uint16_t, uint16_t, uint8_t,
                                  xcb_shm_seg_t, uint32_t))dlsym(RTLD_NEXT, "xcb_shm_create_pixmap_checked");
  const char* log = getenv("KLOSS_PIXMAP_LOG");
  FILE* f = log ? fopen(log, "a") : NULL;
  if (f) {
    fprintf(f, "%ux%u\n", w, h);
    fclose(f);
  }
  const char* fail = getenv("KLOSS_FAIL_PIXMAPS");
  if (fail && ++made <= atol(fail)) depth = 7;
  return real(c, pid, d, w, h, depth, seg, offset);
}

const xcb_query_extension_reply_t* xcb_get_extension_data(xcb_connection_t* c, xcb_extension_t* ext) {
  static const xcb_query_extension_reply_t* (*real)(xcb_connection_t*, xcb_extension_t*);
  static xcb_query_extension_reply_t absent;
  if (!real) real = (const xcb_query_extension_reply_t* (*)(xcb_connection_t*, xcb_extension_t*))dlsym(RTLD_NEXT, "xcb_get_extension_data");
  if (getenv("KLOSS_NO_PRESENT") && strcmp(ext->name, "Present") == 0) return &absent;
  return real(c, ext);
}
