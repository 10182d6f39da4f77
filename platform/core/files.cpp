#include "core/files.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

namespace tl {

std::string error_text(int error) { return std::strerror(error ? error : EIO); }

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int read_whole_file(const std::string& path, off_t max_size, std::string* out, struct stat* status) {
  out->clear();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
  if (fd < 0) return errno;
  struct stat st;
  int error = 0;
  if (::fstat(fd, &st) != 0)
    error = errno;
  else if (!S_ISREG(st.st_mode))
    error = EINVAL;
  else if (st.st_size > max_size)
    error = EFBIG;
  if (!error) {
    if (status) *status = st;
    out->resize(size_t(st.st_size));
  }
  size_t done = 0;
  while (!error && done < out->size()) {
    ssize_t n = ::read(fd, out->data() + done, out->size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  out->resize(error ? 0 : done);
  return error;
}

namespace {

// --- The temporaries and the signals that end the process -------------------
//
// The handler may only make async-signal-safe calls, so the names it
// removes live in static buffers, each published by a lock-free flag once
// written. Process-wide by nature: a signal handler gets no context.

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignals = 3;
constexpr int kSlots = 8;  // temporaries guarded at once; more are written unguarded

char pending_temp[kSlots][PATH_MAX + 1];
std::atomic<bool> pending_set[kSlots];
static_assert(std::atomic<bool>::is_always_lock_free);

std::mutex guard_mutex;  // the slots' owners, and the handlers while any slot is taken
int guards = 0;
struct sigaction saved_actions[kSignals];
bool handling[kSignals];

void remove_temps_and_end(int sig) {
  for (int i = 0; i < kSlots; ++i)
    if (pending_set[i].load(std::memory_order_acquire)) unlink(pending_temp[i]);
  (void)signal(sig, SIG_DFL);  // a handler has no one to tell of a failure
  (void)raise(sig);            // delivered with its usual effect once the handler returns
}

// Blocks the ending signals in this thread while it lives.
class EndSignalsBlocked {
 public:
  EndSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndSignals) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &saved_);
  }
  ~EndSignalsBlocked() { pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }
  EndSignalsBlocked(const EndSignalsBlocked&) = delete;
  EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// Called with the signals blocked. The slot taken, or -1 when all are.
int guard_temp(const std::string& name) {
  std::lock_guard<std::mutex> lock(guard_mutex);
  int slot = 0;
  while (slot < kSlots && pending_set[slot].load(std::memory_order_relaxed)) ++slot;
  if (slot == kSlots) return -1;
  // A name cut short would have the handler remove some other file.
  const int n = std::snprintf(pending_temp[slot], sizeof pending_temp[slot], "%s", name.c_str());
  if (n < 0 || size_t(n) >= sizeof pending_temp[slot]) return -1;
  pending_set[slot].store(true, std::memory_order_release);
  if (guards++ == 0) {
    struct sigaction action {};
    action.sa_handler = remove_temps_and_end;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignals; ++i) {
      sigaction(kEndSignals[i], nullptr, &saved_actions[i]);
      handling[i] = saved_actions[i].sa_handler != SIG_IGN;
      if (handling[i]) sigaction(kEndSignals[i], &action, nullptr);
    }
  }
  return slot;
}

void unguard_temp(int slot) {
  if (slot < 0) return;
  std::lock_guard<std::mutex> lock(guard_mutex);
  pending_set[slot].store(false, std::memory_order_release);
  if (--guards == 0)
    for (int i = 0; i < kSignals; ++i)
      if (handling[i]) sigaction(kEndSignals[i], &saved_actions[i], nullptr);
}

std::string temp_name_for(const std::string& path) {
  const std::string folder = folder_of(path);
  std::string base = path.substr(path.rfind('/') + 1);
  long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  const size_t extra = 8;  // "." and ".XXXXXX"
  if (base.size() + extra > size_t(name_max) || path.size() + extra >= PATH_MAX)
    base.resize(base.size() > extra ? base.size() - extra : 0);
  return folder + "/." + base + ".XXXXXX";
}

}  // namespace

ReplaceFile::ReplaceFile(const std::string& path, mode_t mode) : path_(path), temp_(temp_name_for(path)) {
  int fd;
  {
    EndSignalsBlocked blocked;
    fd = mkstemp(temp_.data());
    if (fd >= 0) guard_ = guard_temp(temp_);
  }
  if (fd < 0) {
    error_ = errno;
    temp_.clear();
    return;
  }
  // mkstemp makes the file private; give it the mode asked for.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, mode & ~mask);
  file_ = fdopen(fd, "wb");
  if (!file_) {
    error_ = errno;
    close(fd);
  }
}

ReplaceFile::~ReplaceFile() {
  if (file_) (void)std::fclose(file_);  // abandoned: the temporary goes next
  if (temp_.empty()) return;
  EndSignalsBlocked blocked;
  unlink(temp_.c_str());
  unguard_temp(guard_);
}

void ReplaceFile::fail(int error) {
  if (!error_) error_ = error ? error : EIO;
}

bool ReplaceFile::write(const void* data, size_t n) {
  if (error_) return false;
  if (std::fwrite(data, 1, n, file_) == n) return true;
  fail(errno);
  return false;
}

bool ReplaceFile::commit() {
  if (error_) return false;
  if (std::fflush(file_) != 0) fail(errno);
  FILE* f = file_;
  file_ = nullptr;
  if (std::fclose(f) != 0) fail(errno);
  if (error_) return false;
  EndSignalsBlocked blocked;
  if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
    fail(errno);
    return false;
  }
  unguard_temp(guard_);
  temp_.clear();
  return true;
}

}  // namespace tl
