// Loaded into a program (LD_PRELOAD) by the tests of what an off-screen run
// sets up: each call below appends its name, one a line, to the file named
// by NOTE_SETUP, then goes on to the real function; and as the program
// ends, "GEOS loaded" when the GEOS library is mapped into it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void note(const char* name) {
  const char* file = std::getenv("NOTE_SETUP");
  if (!file) return;
  int fd = ::open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const size_t n = std::strlen(name);
  (void)!::write(fd, name, n);
  (void)!::write(fd, "\n", 1);
  ::close(fd);
}

template <typename F>
F real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

__attribute__((destructor)) void note_libraries() {
  FILE* maps = std::fopen("/proc/self/maps", "re");
  if (!maps) return;
  bool geos = false;
  char line[4096];
  while (std::fgets(line, sizeof line, maps)) geos = geos || std::strstr(line, "/libgeos") != nullptr;
  (void)std::fclose(maps);
  if (geos) note("GEOS loaded");
}

}  // namespace

// The declarations are the libraries' own, with their handles as pointers.
extern "C" {

void* XOpenDisplay(const char* name) {
  note("XOpenDisplay");
  static auto f = real<void* (*)(const char*)>("XOpenDisplay");
  return f ? f(name) : nullptr;
}

int inotify_init1(int flags) {
  note("inotify_init1");
  static auto f = real<int (*)(int)>("inotify_init1");
  return f ? f(flags) : -1;
}

}  // extern "C"
