// Makes chosen file-system calls of the program fail as some file systems and disks make them fail,
// for tests of what the program does then. Loaded with LD_PRELOAD and set by environment variables:
//
//   QV_FAIL_FLOCK=<name>          flock() on a file whose name ends in <name> fails with ENOLCK, as on
//                                 NFS without its lock manager
//   QV_FAIL_RENAME_INTO=<folder>  rename() and renameat2() to a path in <folder> fail with EIO
//
// It takes itself out of LD_PRELOAD as it loads, so the engine's processes start without it.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char fail_flock[PATH_MAX];
static char fail_rename_into[PATH_MAX];

__attribute__((constructor)) static void read_settings(void) {
  const char* flock_name = getenv("QV_FAIL_FLOCK");
  const char* rename_folder = getenv("QV_FAIL_RENAME_INTO");
  if (flock_name != NULL) snprintf(fail_flock, sizeof fail_flock, "%s", flock_name);
  if (rename_folder != NULL) snprintf(fail_rename_into, sizeof fail_rename_into, "%s/", rename_folder);
  unsetenv("LD_PRELOAD");
}

static int ends_with(const char* text, const char* end) {
  const size_t text_length = strlen(text);
  const size_t end_length = strlen(end);
  return end_length > 0 && text_length >= end_length && strcmp(text + text_length - end_length, end) == 0;
}

static int into_failing_folder(const char* path) {
  return fail_rename_into[0] != '\0' && path != NULL && strncmp(path, fail_rename_into, strlen(fail_rename_into)) == 0;
}

int flock(int fd, int operation) {
  static int (*real_flock)(int, int);
  if (real_flock == NULL) real_flock = (int (*)(int, int))dlsym(RTLD_NEXT, "flock");
  if (fail_flock[0] != '\0') {
    char link[64];
    char path[PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length > 0) {
      path[length] = '\0';
      if (ends_with(path, fail_flock)) {
        errno = ENOLCK;
        return -1;
      }
    }
  }
  return real_flock(fd, operation);
}

int rename(const char* from, const char* to) {
  static int (*real_rename)(const char*, const char*);
  if (real_rename == NULL) real_rename = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  if (into_failing_folder(to)) {
    errno = EIO;
    return -1;
  }
  return real_rename(from, to);
}

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  static int (*real_renameat2)(int, const char*, int, const char*, unsigned int);
  if (real_renameat2 == NULL) {
    real_renameat2 = (int (*)(int, const char*, int, const char*, unsigned int))dlsym(RTLD_NEXT, "renameat2");
  }
  if (into_failing_folder(to)) {
    errno = EIO;
    return -1;
  }
  return real_renameat2(from_dir, from, to_dir, to, flags);
}
