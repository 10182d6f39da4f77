// Files read whole and files replaced whole.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

namespace tl {

// The system's text for an error number ("No space left on device"); that
// of EIO for 0, a failure whose cause was not reported.
std::string error_text(int error);

// The folder a path names a file in: "." for a bare name, "/" for one at
// the root.
std::string folder_of(const std::string& path);

// Reads the file at `path` whole into *out, if it is a regular file of at
// most `max_size` bytes: opened without blocking (a FIFO in its place) or
// following a link, and read up to the size it had when opened (a file cut
// short meanwhile gives what was there). Its status at opening goes to
// *status if given. Returns 0, or the error number (EFBIG: too large,
// EINVAL: not a regular file) with *out left empty.
int read_whole_file(const std::string& path, off_t max_size, std::string* out, struct stat* status = nullptr);

// A file written under a temporary name beside its destination and renamed
// over it by commit(); if commit() is never reached, or fails, the
// temporary file goes and the destination is untouched. A destination that
// is a symbolic link is replaced, not written through. No fsync: the
// rename already keeps the previous file from a failed write.
//
// The temporary is "." + the destination's name + ".XXXXXX" in the same
// folder, the name cut short where it would pass the longest name the
// folder takes, or the longest path, so it fits wherever the destination
// fits. A process told to end (SIGTERM, SIGINT, SIGHUP) while one lives
// removes it before it ends by the signal; a signal the process ignores
// stays ignored.
class ReplaceFile {
 public:
  // `mode`: the new file's permissions, less the umask.
  explicit ReplaceFile(const std::string& path, mode_t mode = 0666);
  ~ReplaceFile();
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  // The first failure's error number, 0 while there is none.
  int error() const { return error_; }
  // Keeps the first failure: the later ones follow from it.
  void fail(int error);
  // Writes all of it (buffered); false once anything has failed.
  bool write(const void* data, size_t n);
  bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
  // Flushes, closes and renames the file over its destination; false (with
  // error() set) when any of that, or an earlier write, failed.
  bool commit();

 private:
  std::string path_, temp_;
  FILE* file_ = nullptr;
  int error_ = 0;
  int guard_ = -1;  // the slot naming the temporary to the signal handler
};

}  // namespace tl
