/* Preloaded into the game by game_segment_e2e.sh. With KLOSS_NO_MEMFD set, memfd_create fails
   as on a kernel without it. With KLOSS_STOP_PID set, the X server of that process id is stopped
   (SIGSTOP) right after the first frame memory is made, before the server can answer its
   attach, and KLOSS_STOP_MARK is written. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/types.h>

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
