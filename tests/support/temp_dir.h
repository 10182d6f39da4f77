// A fresh temporary directory, removed with everything in it when the
// object goes.
#pragma once

#include <string>

namespace testing_support {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // The path of `name` inside the directory.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // `library` linked into the directory under its own file name, for
  // LD_PRELOAD: the loader splits that list at blanks and colons, so a
  // build under a path with one cannot be named there directly.
  std::string preloadable(const std::string& library) const;

 private:
  std::string path_;
};

}  // namespace testing_support
