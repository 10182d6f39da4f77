// The font catalog over fontconfig: every face it reports, with the face
// name in "Family Style" form, and the matching of a requested face name to
// an installed face (directly, or through the metric-compatible substitutes
// that fontconfig binds to a name).
//
// Each face's metrics are read once, when the face is first listed (in
// parallel, without keeping the face open), and kept with its entry for as
// long as its file is unchanged, so that realising and measuring a font
// never opens a file; only drawing does, through the face cache.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "font/face.h"

namespace pm::font {

struct FaceInfo {
  std::string file;
  int index = 0;
  std::string family;
  std::string style;
  std::string name;  // "Family Style", style left out when regular; at most 31 characters
  bool outline = true;
  bool symbol = false;    // cannot write text in the default code page: drawn through code page 65400
  FaceMetrics metrics;    // read when the face was listed
  uint16_t registry = 0;  // position in the catalog plus one; 0 past 65535 faces
};
using FaceRef = std::shared_ptr<const FaceInfo>;

// "Family Style" with regular-like styles dropped, cut to 31 characters.
std::string face_name(const std::string& family, const std::string& style);

// Code page reported for a face and needed to realise it.
constexpr uint16_t kCodePageText = 850;
constexpr uint16_t kCodePageSymbol = 65400;

class Catalog {
 public:
  static Catalog& get();
  Catalog();

  enum class Refresh { Unchanged, Changed, Failed };
  // Brings the catalog up to date: when fonts were installed or removed
  // (fontconfig's up-to-date check, and the font directories' modification
  // times to the nanosecond, since fontconfig compares whole seconds),
  // fontconfig is initialised again and the catalog rebuilt. Failed when
  // the configuration cannot be loaded again; the catalog then stays.
  Refresh refresh();
  // Loads the configuration again (FONTCONFIG_FILE included) and rebuilds,
  // whatever the up-to-date check says.
  bool reload();
  // Forgets what was read of every face, as a new process starts; the
  // next build reads them all again (benchmarks of a first paint).
  void forget_metrics() { probed_.clear(); }
  // Counts builds, the first one included; anything cached from the
  // catalog keys on it.
  uint64_t generation();

  // Every face FreeType can open, ordered by name (ignoring case), then
  // file, then index.
  const std::vector<FaceRef>& faces();
  // The faces named `name` (ignoring case, all when null), the catalog
  // brought up to date first.
  std::vector<FaceRef> query(const char* name);
  // Whether the fonts changed since the generation *seen (0: never looked);
  // *seen becomes the current one. Failed when the configuration cannot be
  // loaded again.
  Refresh changed_since(uint64_t* seen);

  struct Match {
    bool found = false;  // false: the face is the default outline face
    FaceRef face;        // never null
  };
  // Realises a requested face name for a code page. registry, when
  // non-zero, is a position in faces() plus one that picks among faces of
  // the same name. A face whose file has gone since it was listed is not
  // found.
  Match match(const std::string& name, uint16_t code_page, uint16_t registry);
  FaceRef default_face();

 private:
  void build();
  void rebuild();
  bool dirs_changed() const;
  Match match_fontconfig(const std::string& name, uint16_t code_page);
  FaceRef lookup_file(const std::string& file, int index) const;

  // What was read of one face file, kept across rebuilds while the file's
  // size and modification time stay the same.
  struct Probe {
    off_t size = 0;
    timespec mtime{};
    std::optional<FaceMetrics> metrics;  // none: FreeType cannot open it
  };

  FaceCache& open_faces_;  // dropped on a rebuild, as files may have changed
  bool built_ = false;
  uint64_t generation_ = 0;
  std::vector<FaceRef> faces_;
  std::unordered_multimap<std::string, size_t> by_name_;  // lower-case name -> position
  std::unordered_map<std::string, size_t> by_file_;       // "file\nindex" -> position
  std::unordered_map<std::string, Match> match_cache_;
  std::unordered_map<std::string, Probe> probed_;          // "file\nindex" -> what was read
  std::vector<std::pair<std::string, timespec>> dir_times_;  // font directories at the last build
  FaceRef default_;
};

}  // namespace pm::font
