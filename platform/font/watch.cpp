/*
 * Turns queued inotify events into a changed flag and a set of touched paths. watch() maps watch
 * descriptors to directories, and drain() joins an event's bare name to its directory through that
 * map. Nothing runs in the background: events wait in the kernel until a query drains them, and
 * both results accumulate until take() or stop() clears them.
 */
#include "font/watch.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <utility>

namespace tl::font {
namespace {

constexpr uint32_t kEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE | IN_ATTRIB |
                             IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

bool exists(const std::string& dir) {
  struct stat st;
  return ::stat(dir.c_str(), &st) == 0;
}

}  // namespace

FontWatch::FontWatch() = default;

FontWatch::~FontWatch() {
  if (fd_ >= 0) ::close(fd_);
}

bool FontWatch::watch(const std::vector<std::string>& dirs) {
  if (!started_) {
    started_ = true;
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  }
  missing_.clear();
  // A failed init is not retried by later calls, since started_ stays true until stop().
  if (fd_ < 0) return ok_ = false;
  drain();  // what came before is the old set's, named by its directories
  std::unordered_map<int, std::string> now;
  ok_ = true;
  for (const std::string& dir : dirs) {
    int wd = inotify_add_watch(fd_, dir.c_str(), kEvents);
    if (wd >= 0)
      now[wd] = dir;
    else if (errno == ENOENT || errno == ENOTDIR)
      missing_.push_back(dir);
    else
      ok_ = false;  // out of watches, say
  }
  // Adding a directory already watched returns its existing descriptor, so only descriptors absent
  // from the new set are removed.
  for (const auto& [wd, dir] : dirs_)
    if (!now.count(wd)) inotify_rm_watch(fd_, wd);
  dirs_ = std::move(now);
  return ok_;
}

void FontWatch::stop() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  started_ = ok_ = changed_ = false;
  dirs_.clear();
  missing_.clear();
  touched_.clear();
}

void FontWatch::drain() {
  alignas(inotify_event) char buf[16384];
  for (;;) {
    ++reads_;
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return;  // EAGAIN: nothing more
    for (char* p = buf; p < buf + n;) {
      auto* e = reinterpret_cast<inotify_event*>(p);
      p += sizeof(inotify_event) + e->len;
      auto dir = dirs_.find(e->wd);
      // An overflow event carries descriptor -1, so it must be tested before the lookup result;
      // the lost names never reach touched_.
      if (e->mask & IN_Q_OVERFLOW) {
        changed_ = true;
        continue;
      }
      if (dir == dirs_.end()) continue;  // a directory no longer watched
      if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF)) {
        changed_ = true;
        continue;
      }
      if (e->len == 0 || e->name[0] == '.') continue;  // fontconfig skips hidden files too
      changed_ = true;
      touched_.insert(dir->second + "/" + e->name);
    }
  }
}

bool FontWatch::changed() {
  if (!active()) return false;
  drain();
  // A directory that has appeared stays in missing_, so this reports a change again after take()
  // until watch() is called anew.
  for (const std::string& dir : missing_)
    if (exists(dir)) changed_ = true;
  return changed_;
}

bool FontWatch::touched(const std::string& file) {
  if (!active()) return false;
  if (!held_ || !drained_in_hold_) drain();
  drained_in_hold_ = held_;
  return !touched_.empty() && touched_.count(file) > 0;
}

std::unordered_set<std::string> FontWatch::take() {
  // Draining first puts events already queued into the returned set.
  if (active()) drain();
  changed_ = false;
  return std::exchange(touched_, {});
}

}  // namespace tl::font
