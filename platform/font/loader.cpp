#include "font/loader.h"

#include <dirent.h>
#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "core/fatal.h"
#include "core/owner.h"

namespace tl::font {
namespace {

// How long a child may take to read the folders before the program gives
// up on them.
constexpr int kScanSeconds = 30;
// How often the reading is tried again after a file changed under it.
constexpr int kScanTries = 5;

using StrListPtr = Owned<FcStrList, FcStrListDone>;

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
  Fd& operator=(Fd&&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The font folders fontconfig would read itself, and the times of those
// whose caches are up to date. Caches found stay loaded (in *held) until
// the fonts are built, which then finds them mapped already.
struct Survey {
  std::vector<std::string> stale;
  std::vector<std::pair<std::string, timespec>> fresh;
  std::vector<FcCache*> held;
  Survey() = default;
  Survey(const Survey&) = delete;
  Survey(Survey&& o) noexcept : stale(std::move(o.stale)), fresh(std::move(o.fresh)), held(std::move(o.held)) {}
  Survey& operator=(Survey&& o) noexcept {
    release();
    stale = std::move(o.stale);
    fresh = std::move(o.fresh);
    held = std::move(o.held);
    return *this;
  }
  ~Survey() { release(); }
  void release() {
    for (FcCache* c : held) FcDirCacheUnload(c);
    held.clear();
  }
};

Survey survey(FcConfig* config) {
  Survey s;
  std::vector<std::string> todo;
  if (StrListPtr list{FcConfigGetFontDirs(config)})
    while (FcChar8* d = FcStrListNext(list.get())) todo.emplace_back(reinterpret_cast<const char*>(d));
  std::vector<std::string> seen;
  while (!todo.empty()) {
    std::string dir = std::move(todo.back());
    todo.pop_back();
    if (std::find(seen.begin(), seen.end(), dir) != seen.end()) continue;
    seen.push_back(dir);
    struct stat st;
    if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;  // nothing to read
    FcCache* cache = FcDirCacheLoad(reinterpret_cast<const FcChar8*>(dir.c_str()), config, nullptr);
    if (!cache) {
      s.stale.push_back(dir);
      continue;
    }
    s.held.push_back(cache);
    s.fresh.emplace_back(dir, st.st_mtim);
    for (int i = 0, n = FcCacheNumSubdir(cache); i < n; ++i)
      todo.emplace_back(reinterpret_cast<const char*>(FcCacheSubdir(cache, i)));
  }
  return s;
}

// Every FIFO in these folders and their subfolders, opened for reading and
// writing (which never waits): while it is open, another open of it does
// not wait for a writer either.
std::vector<Fd> hold_fifos(const std::vector<std::string>& dirs) {
  std::vector<Fd> held;
  std::vector<std::string> todo = dirs;
  for (size_t depth = 0; !todo.empty() && depth < 64; ++depth) {
    std::vector<std::string> next;
    for (const std::string& dir : todo) {
      DIR* d = ::opendir(dir.c_str());
      if (!d) continue;
      while (dirent* e = ::readdir(d)) {
        if (e->d_name[0] == '.') continue;
        std::string path = dir + "/" + e->d_name;
        unsigned char type = e->d_type;
        if (type == DT_UNKNOWN || type == DT_LNK) {
          struct stat st;
          if (::stat(path.c_str(), &st) != 0) continue;
          type = S_ISFIFO(st.st_mode) ? DT_FIFO : S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
          if (type == DT_DIR && e->d_type == DT_LNK) continue;  // fontconfig reads linked folders as their own
        }
        if (type == DT_FIFO) {
          int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
          if (fd >= 0) held.emplace_back(fd);
        } else if (type == DT_DIR) {
          next.push_back(path);
        }
      }
      ::closedir(d);
    }
    todo = std::move(next);
  }
  return held;
}

enum class Child { Done, Failed, Killed, TimedOut };

// Builds the fonts of `config` in a child process, which writes the caches
// of the folders it reads, and waits for it.
Child build_in_child(FcConfig* config) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) return Child::Failed;
  Fd read_end(pipe_fds[0]), write_end(pipe_fds[1]);
  const pid_t pid = ::fork();
  if (pid < 0) return Child::Failed;
  if (pid == 0) {
    // The child: the default action for the faults a mapped file can give,
    // whatever the program set up; nothing of the program is torn down.
    // signal() fails only for a signal number that is not one.
    (void)::signal(SIGBUS, SIG_DFL);
    (void)::signal(SIGSEGV, SIG_DFL);
    ::_exit(FcConfigBuildFonts(config) ? 0 : 1);
  }
  ::close(write_end.fd);
  write_end.fd = -1;
  // The pipe's far end closes when the child ends.
  pollfd p{read_end.fd, POLLIN, 0};
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kScanSeconds);
  bool ended = false;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    int n = ::poll(&p, 1, int(left.count()));
    if (n > 0) {
      ended = true;
      break;
    }
    if (n < 0 && errno != EINTR) break;
  }
  if (!ended) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!ended) return Child::TimedOut;
  if (WIFSIGNALED(status)) return Child::Killed;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Child::Done : Child::Failed;
}

}  // namespace

Loaded load_fonts() {
  Loaded out;
  FcConfig* config = FcInitLoadConfig();
  if (!config) return out;
  Survey s = survey(config);
  std::vector<Fd> fifos;
  if (!s.stale.empty()) {
    fifos = hold_fifos(s.stale);
    for (int attempt = 0; attempt < kScanTries && !s.stale.empty(); ++attempt) {
      Child got = build_in_child(config);
      if (got == Child::TimedOut)
        fatal("cannot read the fonts in \"" + s.stale.front() + "\": reading them took over " +
              std::to_string(kScanSeconds) + " s");
      if (got == Child::Killed) {
        // A file changed while it was read: read it again once it settles.
        std::this_thread::sleep_for(std::chrono::milliseconds(20 << attempt));
      }
      s = survey(config);
      // Otherwise no cache could be written (no place for one) or the
      // folders changed again: what is left is read here.
      if (got != Child::Killed) break;
    }
  }
  // Only folders the child could not write a cache for are read here.
  out.ok = FcConfigBuildFonts(config) && FcConfigSetCurrent(config);
  FcConfigDestroy(config);  // the current configuration holds its own reference
  out.dir_times = std::move(s.fresh);
  return out;
}

}  // namespace tl::font
