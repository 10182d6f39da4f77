// Changes in the font directories, seen through inotify: a file created,
// deleted, moved, its attributes changed, or written and closed (an
// in-place rewrite, which leaves the directory's own time alone). A
// directory that does not exist yet cannot be watched; its appearance is
// seen by looking for it when asked.
#pragma once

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

  // Watches these directories (and only these) from now on, forgetting
  // the changes seen so far. False when inotify cannot watch them all: the
  // caller then keeps its own check.
  bool watch(const std::vector<std::string>& dirs);
  bool active() const { return fd_ >= 0 && ok_; }

  // Reads the events that came since the last look, without waiting;
  // whether anything changed since watch().
  bool changed();
  // Whether `file` was named by an event since watch() (drained first).
  bool touched(const std::string& file);
  // The paths named by events since watch() (drained first).
  std::unordered_set<std::string> touched_files();

 private:
  void drain();

  int fd_ = -1;
  bool ok_ = false;
  bool changed_ = false;
  std::unordered_map<int, std::string> dirs_;  // watch descriptor -> directory
  std::vector<std::string> missing_;           // listed directories that did not exist
  std::unordered_set<std::string> touched_;    // paths named by events
};

}  // namespace tl::font
