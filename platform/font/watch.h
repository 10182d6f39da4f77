// Changes in the font directories, seen through inotify: a file created,
// deleted, moved, its attributes changed, or written and closed (an
// in-place rewrite, which leaves the directory's own time alone). A
// directory that does not exist yet cannot be watched; its appearance is
// seen by looking for it when asked. Nothing is set up until the first
// watch().
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tl::font {

class FontWatch {
 public:
  FontWatch();
  ~FontWatch();
  FontWatch(const FontWatch&) = delete;
  FontWatch& operator=(const FontWatch&) = delete;

  // Watches these directories (and only these) from now on; changes seen
  // and not yet taken stay. False when inotify cannot watch them all: the
  // caller then keeps its own check.
  bool watch(const std::vector<std::string>& dirs);
  bool started() const { return started_; }
  // Stops watching and forgets every event: the next watch() starts anew.
  void stop();
  bool active() const { return fd_ >= 0 && ok_; }

  // Reads the events that came since the last look, without waiting;
  // whether anything changed since the last take().
  bool changed();
  // Whether `file` was named by an event since the last take() (drained
  // first, but only once while held).
  bool touched(const std::string& file);
  // While held (a paint), touched() reads the events once, at its first
  // call: a paint that realises many fonts reads them once.
  void hold(bool on) {
    held_ = on;
    drained_in_hold_ = false;
  }
  // How many times the events were read (benchmarks and tests).
  uint64_t reads() const { return reads_; }
  // The paths named by events since the last take(), which are then
  // forgotten: events that come after it are kept for the next look.
  std::unordered_set<std::string> take();

 private:
  void drain();

  int fd_ = -1;
  bool started_ = false;
  bool ok_ = false;
  bool changed_ = false;
  bool held_ = false;
  bool drained_in_hold_ = false;
  uint64_t reads_ = 0;
  std::unordered_map<int, std::string> dirs_;  // watch descriptor -> directory
  std::vector<std::string> missing_;           // listed directories that did not exist
  std::unordered_set<std::string> touched_;    // paths named by events
};

}  // namespace tl::font
