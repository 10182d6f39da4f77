// What was read of each face file, kept in memory and in a cache file under
// $XDG_CACHE_HOME/typelab/ (else ~/.cache/typelab/), as fontconfig keeps
// its own: a face's metrics, or that FreeType cannot open it. There is one
// file per set of font directories (a configuration), holding the records
// of the faces it lists and no others. A record holds only while its
// file's size and modification time (to the nanosecond) are those it was
// read at. The file is versioned and ends in a count and checksum; it is
// read only if it is a regular file of at most 64 MB (never through a link
// or into a device), every value is range-checked, and one that is
// missing, truncated, corrupt, out of range or of another version is
// ignored and written anew. One that cannot be written is no error.
// Writers replace it whole (a temporary file renamed), first taking in the
// records another process wrote since it was read, so that concurrent
// writers lose nothing but the reading of what one of them did not see.
// TYPELAB_FONT_CACHE=0 keeps the records in memory only.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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

using RecordMap = std::unordered_map<std::string, FaceRecord>;  // "file\nindex" -> record

// A cache file's first line, naming its version and FreeType's.
std::string records_header();
// Its last: the count of records and the checksum of all before it.
std::string records_end(std::string_view before, size_t count);

// Reads a cache file's bytes into *out: false (and *out left empty) unless
// the whole is well formed, of this version, with its checksum and count,
// and every value in range.
bool parse_records(std::string_view bytes, RecordMap* out);

class FaceRecords {
 public:
  // The cache file for a configuration of these font directories; empty
  // when the cache is off or there is no home to keep it in.
  static std::string path_for(const std::vector<std::string>& dirs);

  // Records kept in `path` (none: in memory only); the file is read at the
  // first find().
  explicit FaceRecords(std::string path = {});
  const std::string& path() const { return path_; }

  // The record of file/index valid for `stamp`, or null.
  const FaceRecord* find(const std::string& file, int index, const Stamp& stamp);
  // The record of file/index whatever its stamp, or null.
  const FaceRecord* find_any(const std::string& file, int index);
  void put(const std::string& file, int index, const FaceRecord& record);
  // Writes the records to the cache file if any were put since it was
  // read: to a temporary file beside it, then renamed over it. Records for
  // which `keep` ("file\nindex") is false, and those of files that have
  // changed or gone since, are left out. False when the file cannot be
  // written.
  bool save(const std::function<bool(const std::string&)>& keep);

 private:
  void load();

  std::string path_;
  bool loaded_ = false;
  bool dirty_ = false;
  Stamp file_stamp_;  // the cache file's own, as it was read
  RecordMap records_;
};

}  // namespace tl::font
