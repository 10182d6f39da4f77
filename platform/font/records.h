// What was read of each face file, kept in memory and in a cache file under
// $XDG_CACHE_HOME/typelab/ (else ~/.cache/typelab/), as fontconfig keeps
// its own: a face's metrics, or that FreeType cannot open it. A record
// holds only while its file's size and modification time (to the
// nanosecond) are those it was read at. The file is versioned and ends in a
// count and checksum; one that is missing, truncated, corrupt or of another
// version is ignored and written anew, one that cannot be written is no
// error. TYPELAB_FONT_CACHE=0 keeps the records in memory only.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <optional>
#include <string>
#include <unordered_map>

#include "font/face.h"

namespace tl::font {

// A file's size and modification time: what a record is valid for.
struct Stamp {
  off_t size = -1;
  timespec mtime{};
  bool operator==(const Stamp& o) const {
    return size == o.size && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec;
  }
};
// The file's stamp now; a size of -1 when it cannot be read.
Stamp stamp_of(const std::string& file);

struct FaceRecord {
  Stamp stamp;
  std::optional<FaceMetrics> metrics;  // none: FreeType cannot open the face
};

class FaceRecords {
 public:
  // The cache file the settings name now; empty when the cache is off or
  // there is no home to keep it in.
  static std::string default_path();

  // Records kept in `path` (none: in memory only); the file is read at the
  // first find().
  explicit FaceRecords(std::string path = default_path());
  const std::string& path() const { return path_; }

  // The record of file/index valid for `stamp`, or null.
  const FaceRecord* find(const std::string& file, int index, const Stamp& stamp);
  void put(const std::string& file, int index, const FaceRecord& record);
  // Writes the records to the cache file if any were put since it was
  // read: to a temporary file beside it, then renamed over it. Records of
  // files that have changed or gone since are left out. False when the
  // file cannot be written.
  bool save();

 private:
  void load();

  std::string path_;
  bool loaded_ = false;
  bool dirty_ = false;
  std::unordered_map<std::string, FaceRecord> records_;  // "file\nindex"
};

}  // namespace tl::font
