// Runs one command and writes what it cost to RESULT: wall seconds from
// before the spawn to after the wait, peak resident memory in kilobytes,
// and the exit code (-1 when it did not exit normally).
//   bench_spawn RESULT COMMAND [ARGS...]
// A small process of its own between the benchmark driver and the command:
// Linux keeps the peak memory of the image a process replaces when it
// executes another, so a direct child of the large driver would report the
// driver's peak instead of its own. This one's is about a megabyte.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

extern char** environ;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_spawn RESULT COMMAND [ARGS...]\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  int err = posix_spawnp(&pid, argv[2], nullptr, nullptr, argv + 2, environ);
  if (err != 0) {
    std::fprintf(stderr, "bench_spawn: %s: %s\n", argv[2], std::strerror(err));
    return 1;
  }
  int status = 0;
  struct rusage ru = {};
  while (wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 1;
  std::fprintf(out, "%.9f %ld %d\n", seconds, ru.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return std::fclose(out) == 0 ? 0 : 1;
}
