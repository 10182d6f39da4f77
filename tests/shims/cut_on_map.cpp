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
  char link[64], path[PATH_MAX];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return got;
  path[n] = '\0';
  struct stat st;
  if (std::strcmp(path, target) == 0 && stat(path, &st) == 0 && st.st_size > 0) truncate(path, 0);
  return got;
}
