// An opened font face: FreeType for unhinted outlines and metrics, HarfBuzz
// for advances and kerning. Faces are opened lazily and cached by file.
// Neither library shows in this header: the objects they make are the
// face's own, in face.cpp.
//
// A face is read from its file with pread, only the parts FreeType and
// HarfBuzz ask for, never through a map of the file: a font file rewritten
// or cut short under a running program gives read errors (glyphs left
// out), not a fault past the new end. A file replaced by another (renamed
// over it) changes nothing an open face draws: the face keeps the file it
// opened. The faces of one file share its descriptor and the tables that
// are the same bytes (a collection's shared tables are read once).
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/geometry.h"

struct FT_FaceRec_;

namespace tl::font {

struct FaceInfo;

// A glyph outline in font units, y up, as figures of lines and cubics.
using GlyphOutline = Path;

// The vertical metrics pair every measurement uses: the OS/2 table's
// usWinAscent and usWinDescent, which bound the face's glyphs; faces
// without that table fall back to hhea's ascender and descender.
struct FaceMetrics {
  int em = 1000;
  int ascender = 800;   // above the baseline, font units, positive
  int descender = 200;  // below the baseline, font units, positive
  int x_height = 0;
  int line_gap = 0;
  int avg_width = 0;
  int max_advance = 0;
  int weight_class = 400;
  int width_class = 5;
  int underline_size = 0, underline_pos = 0;
  int strikeout_size = 0, strikeout_pos = 0;
  int bbox_ymin = -200, bbox_ymax = 800;  // the union of all glyphs' extents, font units, y up
  bool italic = false;
  // An MS Symbol charmap or an encoding of the face's own (a custom one):
  // a face whose characters all lie in Latin-1 is then a symbol face.
  bool symbol_encoding = false;
};

// Reads a face's metrics without keeping it open: what the catalog keeps
// of a face it lists or matches, so that measuring never has to open a
// file. Null when FreeType cannot open the face. For a bitmap face the
// metrics are those of its first strike, in pixels, with the strike's
// height as the em. The file is read with pread, only the parts FreeType
// asks for, and nothing is kept.
std::optional<FaceMetrics> probe(const std::string& file, int index);
// The same for many faces at once, spread over the CPUs the process may run
// on (each worker with its own FreeType library); results in the order
// asked.
std::vector<std::optional<FaceMetrics>> probe_all(const std::vector<std::pair<std::string, int>>& faces);
// Opens a face as probe() does and hands it to `use` while it is open;
// false when FreeType cannot open it.
bool with_face(const std::string& file, int index, const std::function<void(FT_FaceRec_*)>& use);
// How many times the process has had FreeType read a face (a probe or an
// open), for tests of what a program reads.
uint64_t faces_read();

// One shaped glyph: its id, the index of the character it stands for, and
// its advance and offset in font units (kerning included).
struct ShapedGlyph {
  unsigned id = 0;
  unsigned cluster = 0;
  int x_advance = 0, y_advance = 0, x_offset = 0, y_offset = 0;
};

class FontFile;

class Face {
 public:
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  const FaceMetrics& metrics() const { return metrics_; }
  bool symbol() const { return symbol_; }
  // Shapes single-byte text: kerning on, ligatures off, one glyph per byte.
  std::vector<ShapedGlyph> shape(const char* text, int count);

  // The unhinted outline of a glyph in font units (cached).
  const GlyphOutline& outline(unsigned glyph);

  // What the face holds in memory: FreeType's structures, the outlines
  // made, and the tables HarfBuzz read (those shared with other faces of
  // the file counted by the file, see FontFile).
  size_t bytes() const { return ft_bytes_ + outline_bytes_; }
  const std::shared_ptr<FontFile>& file() const { return file_; }

 private:
  friend class FaceCache;
  struct Libraries;  // the FreeType face over the file's stream and the HarfBuzz font
  Face();
  std::shared_ptr<FontFile> file_;  // goes after lib_, which reads through it
  std::unique_ptr<Libraries> lib_;
  FaceMetrics metrics_;
  bool symbol_ = false;
  size_t ft_bytes_ = 0, outline_bytes_ = 0;
  std::unordered_map<unsigned, GlyphOutline> outlines_;
};

class Library;

// The process's face cache: one opened Face per file and index, all in the
// one FreeType library, which the cache outlives. Faces in use (held by a
// font) stay open while they are held; of the others, those used most
// recently are kept, up to a budget of bytes and of open files, so that
// listing thousands of faces does not hold them all.
class FaceCache {
 public:
  static constexpr bool kLeftAtExit = true;  // memory and read-only descriptors
  static FaceCache& get();
  FaceCache();

  // Null when FreeType cannot open file/index as a scalable face. The face
  // is the most recently used; it stays open at least until the next open.
  std::shared_ptr<Face> open(const std::string& file, int index, bool symbol);
  // Forgets every face: the next open reads the file afresh. Faces in use
  // keep what they hold.
  void drop();
  // How many faces are open, in use or kept.
  size_t size() const;
  // What the faces not in use keep, in bytes (their files' shared tables
  // included), and the most they may keep.
  size_t kept_bytes() const;
  size_t budget() const { return budget_; }
  void set_budget(size_t bytes) {
    budget_ = bytes;
    trim();
  }

 private:
  void trim();

  Library& library_;
  size_t budget_ = size_t(32) << 20;
  std::map<std::pair<std::string, int>, std::weak_ptr<Face>> open_;
  std::list<std::shared_ptr<Face>> kept_;                 // most recently used first
  std::map<std::string, std::weak_ptr<FontFile>> files_;  // one descriptor per file
};

inline std::shared_ptr<Face> open_cached(const std::string& file, int index, bool symbol) {
  return FaceCache::get().open(file, index, symbol);
}
inline void drop_face_cache() { FaceCache::get().drop(); }
// How many bytes FreeType holds in the process's library now.
size_t freetype_bytes();
// How many faces the cache holds open.
inline size_t cached_faces() { return FaceCache::get().size(); }

}  // namespace tl::font
