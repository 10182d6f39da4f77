// The font catalog over fontconfig: every face it reports, with the face
// name in "Family Style" form, and the matching of a requested face name to
// an installed face (directly, or through the metric-compatible substitutes
// that fontconfig binds to a name).
//
// The catalog's order comes from fontconfig's patterns alone; a face is
// read (its metrics, or that FreeType cannot open it) only when it is
// needed: when its name is matched, when it is listed, or when a registry
// number needs to know which faces before it can be opened. What was read
// is kept in the face records (font/records.h), across rebuilds and, in
// their cache file, across processes, so realising and measuring a font
// opens no file once its record is known; only drawing does, through the
// face cache.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "font/face.h"
#include "font/records.h"
#include "font/watch.h"

struct _FcPattern;
typedef struct _FcPattern FcPattern;

namespace tl::font {

struct FaceInfo {
  std::string file;
  int index = 0;
  std::string family;
  std::string style;
  std::string name;  // "Family Style", style left out when regular; at most 31 bytes (see formed_name)
  bool outline = true;
  bool symbol = false;      // cannot write text in the default code page: drawn through code page 65400
  bool latin1 = false;      // every character in Latin-1: a symbol face if it has its own encoding (once read)
  FaceMetrics metrics;      // read when the face was first needed
  uint16_t registry = 0;    // position in the catalog plus one; 0 past 65535 faces (see Catalog::registry)
  size_t order = SIZE_MAX;  // position in fontconfig's ordered list; SIZE_MAX outside the catalog
};
using FaceRef = std::shared_ptr<const FaceInfo>;

// A face name holds at most this many bytes.
constexpr size_t kNameBytes = 31;
// "Family Style" with regular-like styles dropped, cut to 31 bytes at a
// character boundary.
std::string face_name(const std::string& family, const std::string& style);
// The name the catalog forms for a face whose cut name another face of a
// different family or style shares: its style words abbreviated (Bold Bd,
// Italic It, SemiExpanded SmExp...), then the family's own style words from
// its end, then the family cut short (at a word where it can) before the
// whole style, leaving room for `suffix`: where two faces still meet, the
// catalog numbers the later ones (" #2").
std::string formed_name(const std::string& family, const std::string& style, const std::string& suffix = "");

// Code page reported for a face and needed to realise it.
constexpr uint16_t kCodePageText = 850;
constexpr uint16_t kCodePageSymbol = 65400;

class Catalog {
 public:
  static constexpr bool kLeftAtExit = true;  // memory, a watch descriptor and no unsaved records
  static Catalog& get();
  Catalog();

  enum class Refresh { Unchanged, Changed, Failed };
  // Brings the catalog up to date: when a font directory changed (inotify
  // events on the directories fontconfig lists, in-place rewrites
  // included, set up at the first call; without inotify, fontconfig's
  // up-to-date check, the directories' modification times to the
  // nanosecond and each listed file's size and time), fontconfig is
  // initialised again and the catalog rebuilt. Events that come during the
  // rebuild are kept for the next call. Failed when the configuration
  // cannot be loaded again; the catalog then stays.
  Refresh refresh();
  // Loads the configuration again (FONTCONFIG_FILE included) and rebuilds,
  // whatever the up-to-date check says.
  bool reload();
  // Forgets what was read of every face, as a new process starts: the
  // next build knows only the records' cache file (benchmarks of a first
  // paint, tests of the cache).
  void forget_metrics() { records_ = FaceRecords(records_.path()); }
  // Stops watching the font directories: the next question sets the watch
  // up again (as a new process would), or falls back to looking at the
  // directories and files where it cannot.
  void unwatch() {
    watch_.stop();
    file_stamps_.clear();
  }
  // Called at each build once the faces are described, before the
  // directories and files are looked at for later changes (tests: a change
  // that comes just after the files were read).
  void after_read(std::function<void()> hook) { after_read_ = std::move(hook); }
  // A paint begins (true) or ends: while it lasts, the change watch is read
  // at most once for the files the fonts realised need.
  void painting(bool on) { watch_.hold(on); }
  uint64_t watch_reads() const { return watch_.reads(); }
  // The face records' cache file for the configuration in force.
  const std::string& records_path() {
    if (!built_) build();
    return records_.path();
  }
  // Counts builds, the first one included; anything cached from the
  // catalog keys on it.
  uint64_t generation();

  // Every face FreeType can open, ordered by name (ignoring case), then
  // file, then index: every face is read (or its record found).
  const std::vector<FaceRef>& faces();
  // A catalog face's registry number, found when first asked: the faces
  // before it in fontconfig's order are read (or their records found) to
  // count those FreeType can open. A face outside the catalog has none.
  uint16_t registry(const FaceInfo& face);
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
  // Realises a requested face name for a code page, reading only the face
  // it finds. registry, when non-zero, is a position in faces() plus one
  // that picks among faces of the same name. A face whose file has gone
  // since it was listed is not found.
  Match match(std::string_view name, uint16_t code_page, uint16_t registry);
  FaceRef default_face();

 private:
  // One face fontconfig lists, from its pattern alone until it is read.
  struct Entry {
    std::shared_ptr<FaceInfo> info;
    enum class State : uint8_t { Unread, Open, Unopenable } state = State::Unread;
    bool checked = false;   // its record checked against its file's stamp, or the face read
    bool numbered = false;  // its registry number worked out
  };

  bool load();
  std::unordered_map<std::string, Stamp> folder_stamps() const;
  void build();
  void rebuild();
  void watch_dirs();
  bool dirs_changed() const;
  void note_file_stamps();
  bool files_changed();
  bool gone(const std::string& file);
  // Reads the unread faces among entries_[begin, end): their records, else
  // FreeType, over several threads when there are many. With `check`, each
  // record is checked against its file's stamp (a face realised); without,
  // a record is taken as it is unless a change named its file (numbering
  // and listing).
  void read(const std::vector<size_t>& which, bool check);
  FaceRef read_one(size_t i);
  bool before(size_t a, size_t b) const;
  // Puts the entries in the catalog's order (sorted_), once per build.
  void sort();
  // The positions of the faces of a lower-case name, in the catalog's
  // order; null when there are none.
  const std::vector<size_t>* named(const std::string& key);
  // Numbers the first `end` faces in the catalog's order.
  void rank(size_t end);
  FaceRef by_registry(uint16_t registry);
  Match match_fontconfig(const std::string& name, uint16_t code_page);
  static FcPattern* bound_match(FcPattern* pat);
  size_t lookup_file(const std::string& file, int index) const;

  FaceCache& open_faces_;  // dropped on a rebuild, as files may have changed
  FaceRecords records_;
  FontWatch watch_;
  bool built_ = false;
  uint64_t generation_ = 0;
  std::vector<Entry> entries_;     // fontconfig's faces in its own order
  std::vector<std::string> keys_;  // their lower-case names
  std::vector<size_t> sorted_;     // positions in the catalog's order, once sort() made it
  std::vector<size_t> sorted_at_;  // position -> place in sorted_
  struct Named {
    std::vector<size_t> positions;
    bool sorted = false;  // in the catalog's order
  };
  std::unordered_map<std::string, Named> by_name_;   // lower-case name -> positions
  std::unordered_map<std::string, size_t> by_file_;  // "file\nindex" -> position
  size_t ranked_ = 0;                                // sorted_[0, ranked_) are numbered
  std::vector<size_t> by_registry_;                  // registry number - 1 -> position
  bool listed_ = false;                              // faces_ holds every face FreeType can open
  std::vector<FaceRef> faces_;
  // Matches made, by name (ignoring case) and code page; found without
  // copying the name asked for.
  struct MatchKeyView {
    std::string_view name;
    uint16_t code_page;
  };
  struct MatchKey {
    std::string name;
    uint16_t code_page;
    operator MatchKeyView() const { return {name, code_page}; }
  };
  struct MatchHash {
    using is_transparent = void;
    size_t operator()(MatchKeyView k) const;
  };
  struct MatchEqual {
    using is_transparent = void;
    bool operator()(MatchKeyView a, MatchKeyView b) const;
  };
  std::unordered_map<MatchKey, Match, MatchHash, MatchEqual> match_cache_;
  std::vector<std::string> dirs_;                            // the font directories of the last build
  std::vector<std::pair<std::string, timespec>> dir_times_;  // their times then
  std::unordered_map<std::string, Stamp> file_stamps_;       // without inotify: the listed files' stamps
  std::unordered_set<std::string> recheck_;                  // files named by the changes of the last build
  std::unordered_set<std::string> pending_;                  // files named by changes not yet rebuilt for
  bool pending_change_ = false;                              // a change taken but not yet rebuilt for
  FaceRef default_;
  bool loaded_ = false;                                             // fontconfig's fonts loaded by load()
  std::vector<std::pair<std::string, timespec>> loaded_dir_times_;  // from the last load, until the build
  std::unordered_map<std::string, Stamp> stamps_before_;            // without inotify: taken before the load
  std::function<void()> after_read_;
};

}  // namespace tl::font
