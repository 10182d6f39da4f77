// Loaded into a program (LD_PRELOAD) by the tests of font files that change
// while they are read: the first time the file named by CUT_ON_MAP is
// mapped, it is cut to nothing right after the mapping is made, as a file
// rewritten in place while FreeType reads it is. Touching the mapping then
// faults (SIGBUS) as it would in that race, but every time.
#include <dlfcn.h>
#include <limits.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
  using Mmap = void* (*)(void*, size_t, int, int, int, off_t);
  static Mmap real = reinterpret_cast<Mmap>(dlsym(RTLD_NEXT, "mmap"));
  void* got = real(addr, length, prot, flags, fd, offset);
  const char* target = std::getenv("CUT_ON_MAP");
  if (got == MAP_FAILED || fd < 0 || !target) return got;
  char fd_link[64], file[PATH_MAX];
  // "/proc/self/fd/" and an int: always fits.
  (void)std::snprintf(fd_link, sizeof fd_link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(fd_link, file, sizeof file - 1);
  if (n <= 0) return got;
  file[n] = '\0';
  struct stat st;
  if (std::strcmp(file, target) == 0 && stat(file, &st) == 0 && st.st_size > 0) truncate(file, 0);
  return got;
}
