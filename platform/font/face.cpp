#include "font/face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_MULTIPLE_MASTERS_H
#include FT_MODULE_H
#include FT_FONT_FORMATS_H
#include <fcntl.h>
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>
#include <malloc.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>

#include "core/hash.h"
#include "core/owner.h"
#include "core/runtime.h"

namespace tl::font {

namespace {

// FreeType's allocations, counted per library in the counter its memory
// record points to: what a face holds is what its library gained while the
// face was opened and its glyphs loaded.
std::atomic<size_t>& counter(FT_Memory m) { return *static_cast<std::atomic<size_t>*>(m->user); }

void* ft_alloc(FT_Memory m, long size) {
  void* p = std::malloc(size_t(size));
  if (p) counter(m) += malloc_usable_size(p);
  return p;
}
void ft_free(FT_Memory m, void* block) {
  if (!block) return;
  counter(m) -= malloc_usable_size(block);
  std::free(block);
}
void* ft_realloc(FT_Memory m, long, long new_size, void* block) {
  size_t before = block ? malloc_usable_size(block) : 0;
  void* p = std::realloc(block, size_t(new_size));
  if (!p) return nullptr;
  counter(m) += malloc_usable_size(p);
  counter(m) -= before;
  return p;
}

}  // namespace

// A FreeType library, whose allocations are counted: the process's one
// (owned by the runtime), or a worker's own while it reads metrics.
class Library {
 public:
  Library() {
    FT_Library l = nullptr;
    if (FT_New_Library(&memory_, &l) != 0) return;
    FT_Add_Default_Modules(l);
    FT_Set_Default_Properties(l);
    lib_.reset(l);
  }
  Library(const Library&) = delete;  // FreeType holds the address of memory_
  Library& operator=(const Library&) = delete;
  FT_Library get() const { return lib_.get(); }

  std::atomic<uint64_t> reads{0};    // faces read, the workers' included (the process's library only)
  std::atomic<size_t> allocated{0};  // the bytes FreeType holds in this library

 private:
  FT_MemoryRec_ memory_{&allocated, ft_alloc, ft_free, ft_realloc};
  Owned<FT_LibraryRec_, FT_Done_Library> lib_;
};

using FtFacePtr = Owned<FT_FaceRec_, FT_Done_Face>;
using HbBlobPtr = Owned<hb_blob_t, hb_blob_destroy>;

namespace {

class Fd {
 public:
  // Never blocks on opening (a FIFO in a font's place) and reads only
  // regular files.
  explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {
    struct stat st;
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    if (fd_ >= 0) size_ = st.st_size;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  off_t size() const { return size_; }

 private:
  int fd_;
  off_t size_ = 0;
};

}  // namespace

// A font file open for its faces: one descriptor, and the tables HarfBuzz
// read from its faces, each kept once however many faces have the same
// bytes (a collection's faces share most of theirs).
class FontFile {
 public:
  explicit FontFile(const std::string& path) : fd(path) {}
  Fd fd;

  // The table `bytes` as one blob shared with any face of the file that
  // read the same bytes.
  hb_blob_t* share(hb_tag_t tag, std::vector<char>&& bytes) {
    const uint64_t h = fnv1a(std::string_view(bytes.data(), bytes.size()));
    for (const Table& t : tables_)
      if (t.tag == tag && t.hash == h && hb_blob_get_length(t.blob.get()) == bytes.size()) {
        unsigned n = 0;
        const char* data = hb_blob_get_data(t.blob.get(), &n);
        if (std::memcmp(data, bytes.data(), n) == 0) return hb_blob_reference(t.blob.get());
      }
    auto* held = new std::vector<char>(std::move(bytes));
    HbBlobPtr blob(hb_blob_create(held->data(), unsigned(held->size()), HB_MEMORY_MODE_READONLY, held,
                                  [](void* p) { delete static_cast<std::vector<char>*>(p); }));
    bytes_ += held->size();
    tables_.push_back({tag, h, std::move(blob)});
    return hb_blob_reference(tables_.back().blob.get());
  }
  size_t bytes() const { return bytes_; }

 private:
  struct Table {
    hb_tag_t tag;
    uint64_t hash;
    HbBlobPtr blob;
  };
  std::vector<Table> tables_;
  size_t bytes_ = 0;
};

// A FreeType stream over a file read with pread, through a small
// read-ahead buffer: FreeType reads a face's tables and glyphs in many
// small, mostly forward pieces. A file cut short under it gives a read
// error, not a fault.
struct Reader {
  static constexpr size_t kAhead = 16384;
  explicit Reader(int descriptor) : fd(descriptor) {}
  int fd;
  std::vector<unsigned char> buf;  // the file's bytes from `at`
  unsigned long at = 0;

  unsigned long read(unsigned long offset, unsigned char* out, unsigned long count) {
    if (count >= kAhead) {
      ssize_t n = ::pread(fd, out, count, off_t(offset));
      return n < 0 ? 0 : static_cast<unsigned long>(n);
    }
    if (offset < at || offset + count > at + buf.size()) {
      buf.resize(kAhead);
      ssize_t n = ::pread(fd, buf.data(), kAhead, off_t(offset));
      buf.resize(n < 0 ? 0 : size_t(n));
      at = offset;
    }
    const unsigned long have =
        offset - at < buf.size() ? std::min<unsigned long>(count, buf.size() - (offset - at)) : 0;
    if (have) std::memcpy(out, buf.data() + (offset - at), have);
    return have;
  }
};

namespace {

// What a Type 1 face's metrics file gives (see read_afm).
struct AfmKerning {
  struct Pair {
    unsigned long key;  // left glyph << 16 | right glyph, as FreeType keys them
    long x;
  };
  std::vector<Pair> pairs;  // sorted by key, pairs of one key in file order
  long bbox[4] = {0, 0, 0, 0};
  bool has_bbox = false;
  long ascender = 0, descender = 0;

  // FreeType's search: the same pair among duplicates.
  long find(unsigned left, unsigned right) const {
    const unsigned long key = (static_cast<unsigned long>(left) << 16) | right;
    long lo = 0, hi = long(pairs.size()) - 1;
    while (lo <= hi) {
      const long mid = lo + (hi - lo) / 2;
      if (pairs[size_t(mid)].key == key) return pairs[size_t(mid)].x;
      if (pairs[size_t(mid)].key < key)
        lo = mid + 1;
      else
        hi = mid - 1;
    }
    return 0;
  }
};

// What a face's HarfBuzz font reads besides FreeType: a symbol face's
// glyph for each byte, a Type 1 face's kerning pairs.
struct FontExtras {
  FT_Face face = nullptr;
  std::array<hb_codepoint_t, 256> byte_glyphs{};
  std::optional<AfmKerning> afm;
};

}  // namespace

struct Face::Libraries {
  // In order of need, so that each goes after what rests on it: FreeType
  // reads through the stream, HarfBuzz's fonts hold references to the
  // FreeType face and to the face that reads its tables.
  std::unique_ptr<Reader> reader;
  FT_StreamRec stream{};
  FtFacePtr ft;
  FontExtras extras;  // the HarfBuzz font's own data, over the FreeType face
  Owned<hb_face_t, hb_face_destroy> tables;
  Owned<hb_font_t, hb_font_destroy> hb;
  Owned<hb_buffer_t, hb_buffer_destroy> buf;
  const std::atomic<size_t>* ft_allocated = nullptr;  // the count of the library the face is in
};

namespace {

unsigned long stream_read(FT_Stream s, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset <= s->size ? 0 : 1;  // a seek: 0 when it succeeds
  return static_cast<Reader*>(s->descriptor.pointer)->read(offset, buffer, count);
}

// A stream for FT_Open_Args over `reader`, of the file's size.
void make_stream(FT_StreamRec* stream, Reader* reader, off_t size) {
  *stream = FT_StreamRec{};
  stream->size = static_cast<unsigned long>(size);
  stream->descriptor.pointer = reader;
  stream->read = stream_read;
}

// Collects a FreeType outline as lines and cubics in font units.
struct Collector {
  Path* path;
  FT_Vector last{};
  bool open = false;
};

PointD pt(const FT_Vector* v) { return {double(v->x), double(v->y)}; }

int move_to(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  if (c->open) c->path->close();
  c->path->move_to(pt(to));
  c->last = *to;
  c->open = true;
  return 0;
}

int line_to(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->path->line_to(pt(to));
  c->last = *to;
  return 0;
}

int conic_to(const FT_Vector* ctl, const FT_Vector* to, void* user) {
  // A quadratic curve raised to the cubic with the same shape.
  auto* c = static_cast<Collector*>(user);
  PointD p0 = pt(&c->last), q = pt(ctl), p1 = pt(to);
  PointD c1{p0.x + 2.0 / 3.0 * (q.x - p0.x), p0.y + 2.0 / 3.0 * (q.y - p0.y)};
  PointD c2{p1.x + 2.0 / 3.0 * (q.x - p1.x), p1.y + 2.0 / 3.0 * (q.y - p1.y)};
  c->path->curve_to(c1, c2, p1);
  c->last = *to;
  return 0;
}

int cubic_to(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->path->curve_to(pt(c1), pt(c2), pt(to));
  c->last = *to;
  return 0;
}

FaceMetrics read_metrics(FT_Face f) {
  FaceMetrics m;
  m.em = f->units_per_EM ? f->units_per_EM : 1000;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    m.ascender = os2->usWinAscent;
    m.descender = os2->usWinDescent;
  } else if (f->ascender || f->descender) {
    m.ascender = f->ascender;
    m.descender = -f->descender;
  } else {
    m.ascender = int(f->bbox.yMax);
    m.descender = int(-f->bbox.yMin);
  }
  if (os2 && os2->version != 0xFFFF) {
    m.x_height = os2->version >= 2 ? os2->sxHeight : 0;
    m.avg_width = os2->xAvgCharWidth;
    m.weight_class = os2->usWeightClass;
    m.width_class = os2->usWidthClass;
    m.strikeout_size = os2->yStrikeoutSize;
    m.strikeout_pos = os2->yStrikeoutPosition;
  }
  if (hhea) m.line_gap = hhea->Line_Gap;
  m.max_advance = f->max_advance_width;
  if (!m.avg_width) m.avg_width = m.max_advance / 2;
  if (!m.x_height) m.x_height = m.em / 2;
  m.underline_size = f->underline_thickness;
  m.underline_pos = f->underline_position;
  if (!m.strikeout_size) m.strikeout_size = m.underline_size;
  if (!m.strikeout_pos) m.strikeout_pos = m.x_height / 2;
  m.bbox_ymin = int(f->bbox.yMin);
  m.bbox_ymax = int(f->bbox.yMax);
  if (m.bbox_ymin >= m.bbox_ymax) {
    m.bbox_ymin = -m.descender;
    m.bbox_ymax = m.ascender;
  } else {
    // An ascent or descent more than an em past every glyph the face has
    // is one its own bounding box contradicts (a broken table, a value
    // written unsigned): it is bounded by the box.
    if (m.ascender > m.bbox_ymax + m.em) m.ascender = std::max(m.bbox_ymax, 0);
    if (m.descender > -m.bbox_ymin + m.em) m.descender = std::max(-m.bbox_ymin, 0);
  }
  m.italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  return m;
}

// A table of the face, copied out by FreeType; empty when it has none.
std::vector<char> load_table(FT_Face f, hb_tag_t tag) {
  FT_ULong length = 0;
  std::vector<char> bytes;
  if (FT_Load_Sfnt_Table(f, tag, 0, nullptr, &length) != 0 || length == 0 || length > (1ul << 30)) return bytes;
  bytes.resize(length);
  if (FT_Load_Sfnt_Table(f, tag, 0, reinterpret_cast<FT_Byte*>(bytes.data()), &length) != 0) bytes.clear();
  return bytes;
}

hb_blob_t* own_blob(std::vector<char>&& bytes) {
  if (bytes.empty()) return nullptr;
  auto* held = new std::vector<char>(std::move(bytes));
  return hb_blob_create(held->data(), unsigned(held->size()), HB_MEMORY_MODE_READONLY, held,
                        [](void* p) { delete static_cast<std::vector<char>*>(p); });
}

// A HarfBuzz face over a FreeType face's tables, each copied out when it is
// first asked for; the whole file (tag 0) is never read.
hb_face_t* tables_of(FT_Face f) {
  hb_face_t* face = hb_face_create_for_tables(
      [](hb_face_t*, hb_tag_t tag, void* user) -> hb_blob_t* {
        return tag ? own_blob(load_table(static_cast<FT_Face>(user), tag)) : nullptr;
      },
      f, nullptr);
  hb_face_set_upem(face, f->units_per_EM ? f->units_per_EM : 1000);
  hb_face_set_glyph_count(face, unsigned(f->num_glyphs));
  return face;
}

// A named instance of a variable font (a face index with an instance
// number above its low 16 bits) set to the design coordinates its fvar
// table gives, read by HarfBuzz: FreeType opens the instance itself, but
// some versions read a negative coordinate as unsigned and clamp it.
void set_named_instance(FT_Face f, hb_face_t* tables) {
  unsigned instance = unsigned(f->face_index) >> 16;
  if (instance == 0 || !FT_HAS_MULTIPLE_MASTERS(f)) return;
  unsigned count = hb_ot_var_get_axis_count(tables);
  if (count == 0 || count > 64 || instance > hb_ot_var_get_named_instance_count(tables)) return;
  std::vector<float> design(count);
  if (hb_ot_var_named_instance_get_design_coords(tables, instance - 1, &count, design.data()) == 0) return;
  std::vector<FT_Fixed> coords(count);
  for (unsigned i = 0; i < count; ++i) coords[i] = FT_Fixed(std::lround(double(design[i]) * 65536.0));
  FT_Set_Var_Design_Coordinates(f, FT_UInt(count), coords.data());
}

// Whether a file name ends in one of these, ignoring case.
bool ends_in(const std::string& file, std::initializer_list<const char*> suffixes) {
  for (const char* sfx : suffixes) {
    size_t n = std::strlen(sfx);
    if (file.size() < n) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i)
      same = std::tolower(static_cast<unsigned char>(file[file.size() - n + i])) == sfx[i];
    if (same) return true;
  }
  return false;
}

// A whole number as a metrics file writes it: an optional sign, digits.
bool afm_integer(std::string_view t, long* out) {
  size_t i = (!t.empty() && (t[0] == '-' || t[0] == '+')) ? 1 : 0;
  if (i == t.size() || t.size() > 9) return false;
  long v = 0;
  for (size_t k = i; k < t.size(); ++k) {
    if (t[k] < '0' || t[k] > '9') return false;
    v = v * 10 + (t[k] - '0');
  }
  *out = t[0] == '-' ? -v : v;
  return true;
}

bool afm_blank(char c) { return c == ' ' || c == '\t'; }

// The first token of a line.
std::string_view afm_key(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && afm_blank(line[i])) ++i;
  size_t j = i;
  while (j < line.size() && !afm_blank(line[j])) ++j;
  return line.substr(i, j - i);
}

// The tokens of one line, split at blanks and tabs: up to six, and a
// count of seven for a line of more.
struct AfmTokens {
  std::array<std::string_view, 6> t;
  size_t n = 0;
  size_t size() const { return n; }
  std::string_view operator[](size_t i) const { return t[i]; }
};

AfmTokens afm_tokens(std::string_view line) {
  AfmTokens out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && afm_blank(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !afm_blank(line[j])) ++j;
    if (j > i) {
      if (out.n == out.t.size()) return ++out.n, out;
      out.t[out.n++] = line.substr(i, j - i);
    }
    i = j;
  }
  return out;
}

// A Type 1 metrics file read as FreeType's attaching reads it, without its
// search of the glyph names for each kerning pair (a linear search: a
// face's 3,000 pairs took a third of a text program's start). What it
// gives: the face's box, ascent and descent, and the kerning pairs in
// font units. A file outside the plain form (fractional values, track
// kerning, a second writing direction, a section cut short) is left to
// FreeType itself.
std::optional<AfmKerning> read_afm(FT_Face f, std::string_view text) {
  if (text.find('\0') != std::string_view::npos || text.find('\x1a') != std::string_view::npos) return std::nullopt;
  // The lines that hold a token, as FreeType skips blank ones.
  std::vector<std::string_view> lines;
  lines.reserve(text.size() / 16);
  const bool returns = text.find('\r') != std::string_view::npos;  // lines may end in CR too
  for (size_t at = 0, end = 0; at < text.size(); at = end + 1) {
    end = returns ? text.find_first_of("\r\n", at) : text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    size_t i = at;
    while (i < end && afm_blank(text[i])) ++i;
    if (i < end) lines.push_back(text.substr(at, end - at));
  }
  AfmKerning afm;
  bool ascender = false, descender = false, done = false, first = true;
  std::unordered_map<std::string_view, unsigned> glyphs;  // a name's first glyph
  std::string arena;                                      // the names glyphs points into
  auto index_of = [&](std::string_view name) -> unsigned {
    if (arena.empty()) {
      std::vector<size_t> ends(size_t(std::max<FT_Long>(f->num_glyphs, 0)));
      arena.reserve(ends.size() * 8 + 1);
      char buf[256];
      for (size_t g = 0; g < ends.size(); ++g) {
        if (FT_Get_Glyph_Name(f, FT_UInt(g), buf, sizeof buf) == 0) arena += buf;
        ends[g] = arena.size();
      }
      arena += '\n';  // never empty once read
      glyphs.reserve(ends.size());
      for (size_t g = 0, at = 0; g < ends.size(); at = ends[g++])
        if (ends[g] > at) glyphs.emplace(std::string_view(arena).substr(at, ends[g] - at), unsigned(g));
    }
    auto it = glyphs.find(name);
    return it == glyphs.end() ? 0 : it->second;  // FreeType's index for a name it lacks
  };
  for (size_t i = 0; i < lines.size() && !done; ++i) {
    const std::string_view key = afm_key(lines[i]);
    if (first) {
      if (key != "StartFontMetrics") return std::nullopt;
      first = false;
      continue;
    }
    if (key == "Comment") continue;
    if (lines[i].find(';') != std::string_view::npos && key != "C" && key != "CH") return std::nullopt;
    if (key == "MetricsSets" || key == "IsCIDFont" || key == "StartTrackKern" || key == "StartKernPairs1" ||
        key == "StartComposites" || key == "StartDirection")
      return std::nullopt;
    const bool wanted = key == "FontBBox" || key == "Ascender" || key == "Descender" || key == "StartCharMetrics";
    const AfmTokens t = wanted ? afm_tokens(lines[i]) : AfmTokens{};
    if (key == "FontBBox") {
      if (t.size() != 5) return std::nullopt;
      for (int k = 0; k < 4; ++k)
        if (!afm_integer(t[size_t(k) + 1], &afm.bbox[k])) return std::nullopt;
      afm.has_bbox = true;
    } else if (key == "Ascender" || key == "Descender") {
      long v = 0;
      if (t.size() != 2 || !afm_integer(t[1], &v)) return std::nullopt;
      (key == "Ascender" ? afm.ascender : afm.descender) = v;
      (key == "Ascender" ? ascender : descender) = true;
    } else if (key == "StartCharMetrics") {
      long n = 0;
      if (t.size() != 2 || !afm_integer(t[1], &n) || n < 0) return std::nullopt;
      size_t j = i + 1;
      while (j < lines.size() && afm_key(lines[j]) != "EndCharMetrics") ++j;
      if (j >= lines.size() || long(j - i - 1) < n) return std::nullopt;
      i = j;
    } else if (key == "StartKernData") {
      bool pairs_read = false;
      for (++i; i < lines.size() && !done; ++i) {
        const AfmTokens k = afm_tokens(lines[i]);
        if (k[0] == "Comment") continue;
        if (lines[i].find(';') != std::string_view::npos) return std::nullopt;
        if (k[0] == "EndKernData" || k[0] == "EndFontMetrics") {
          done = true;
        } else if ((k[0] == "StartKernPairs" || k[0] == "StartKernPairs0") && !pairs_read) {
          long n = 0;
          if (k.size() != 2 || !afm_integer(k[1], &n) || n < 0) return std::nullopt;
          for (++i;; ++i) {
            if (i >= lines.size()) return std::nullopt;
            const AfmTokens p = afm_tokens(lines[i]);
            if (p[0] == "Comment") continue;
            if (p[0] == "EndKernPairs") break;
            if (p[0] != "KPX" && p[0] != "KPY" && p[0] != "KP") return std::nullopt;
            long x = 0, y = 0;
            if (p.size() < 4 || p.size() > 5 || !afm_integer(p[3], &x) || (p.size() == 5 && !afm_integer(p[4], &y)))
              return std::nullopt;
            if (long(afm.pairs.size()) >= n) return std::nullopt;
            const unsigned long left = index_of(p[1]), right = index_of(p[2]);
            afm.pairs.push_back({(left << 16) | right, p[0] == "KPY" ? 0 : x});
          }
          pairs_read = true;
        } else {
          return std::nullopt;
        }
      }
    } else if (key == "EndFontMetrics") {
      done = true;
    }
  }
  if (!done || !ascender || !descender) return std::nullopt;
  std::stable_sort(afm.pairs.begin(), afm.pairs.end(),
                   [](const AfmKerning::Pair& a, const AfmKerning::Pair& b) { return a.key < b.key; });
  return afm;
}

// The whole of a small file, or nothing.
std::optional<std::string> read_small_file(const Fd& fd) {
  if (fd.get() < 0 || fd.size() <= 0 || fd.size() > (off_t(16) << 20)) return std::nullopt;
  std::string bytes(size_t(fd.size()), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::pread(fd.get(), bytes.data() + got, bytes.size() - got, off_t(got));
    if (n <= 0) return std::nullopt;
    got += size_t(n);
  }
  return bytes;
}

// A Type 1 face's metrics file beside it (the same name ending in .afm):
// attached, so that its kerning pairs are used. The file's box, ascent and
// descent replace the face's as FreeType's attaching would; its pairs are
// kept in *kerning. A file of another form is attached by FreeType,
// through a pread stream like the face's own.
void attach_metrics(FT_Face f, const std::string& file, std::optional<AfmKerning>* kerning) {
  if (!ends_in(file, {".pfb", ".pfa", ".t1"})) return;
  std::string stem = file.substr(0, file.rfind('.'));
  const char* format = FT_Get_Font_Format(f);
  for (const char* ext : {".afm", ".AFM"}) {
    Fd fd(stem + ext);
    if (fd.get() < 0 || fd.size() <= 0 || fd.size() > (off_t(16) << 20)) continue;
    if (format && std::strcmp(format, "Type 1") == 0) {
      std::optional<std::string> text = read_small_file(fd);
      if (text && (*kerning = read_afm(f, *text))) {
        const AfmKerning& k = **kerning;
        if (k.has_bbox) f->bbox = FT_BBox{k.bbox[0], k.bbox[1], k.bbox[2], k.bbox[3]};
        f->ascender = FT_Short(k.ascender);
        f->descender = FT_Short(k.descender);
        if (k.pairs.empty()) kerning->reset();
        return;
      }
    }
    Reader reader(fd.get());
    FT_StreamRec stream;
    make_stream(&stream, &reader, fd.size());
    FT_Open_Args args{};
    args.flags = FT_OPEN_STREAM;
    args.stream = &stream;
    if (FT_Attach_Stream(f, &args) == 0) return;
  }
}

// A bitmap face's metrics from its first strike, in pixels.
FaceMetrics read_strike_metrics(FT_Face f) {
  FaceMetrics m;
  if (f->num_fixed_sizes < 1 || FT_Select_Size(f, 0) != 0) return m;
  const FT_Size_Metrics& s = f->size->metrics;
  m.em = f->available_sizes[0].height > 0 ? f->available_sizes[0].height : 1;
  m.ascender = int(s.ascender / 64);
  m.descender = int(-s.descender / 64);
  m.max_advance = int(s.max_advance / 64);
  m.avg_width = m.max_advance / 2;
  m.x_height = m.em / 2;
  m.bbox_ymin = -m.descender;
  m.bbox_ymax = m.ascender;
  m.italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  return m;
}

// Opens file/index over a pread stream and hands the face to `use`; false
// when FreeType cannot open it.
template <typename Use>
bool with_stream_face(FT_Library lib, std::atomic<uint64_t>& reads, const std::string& file, int index, Use use) {
  Fd fd(file);
  if (!lib || fd.get() < 0) return false;
  Reader reader(fd.get());
  FT_StreamRec stream;
  make_stream(&stream, &reader, fd.size());
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &stream;
  FT_Face f = nullptr;
  ++reads;
  if (FT_Open_Face(lib, &args, index, &f) != 0 || !f) return false;
  FtFacePtr owned(f);  // goes before the stream and the descriptor
  use(f);
  return true;
}

std::optional<FaceMetrics> probe_with(FT_Library lib, std::atomic<uint64_t>& reads, const std::string& file,
                                      int index) {
  std::optional<FaceMetrics> m;
  bool encoded = false;
  with_stream_face(lib, reads, file, index, [&](FT_Face f) {
    for (int i = 0; i < f->num_charmaps; ++i)
      encoded |=
          f->charmaps[i]->encoding == FT_ENCODING_MS_SYMBOL || f->charmaps[i]->encoding == FT_ENCODING_ADOBE_CUSTOM;
    if (!FT_IS_SCALABLE(f)) {
      m = read_strike_metrics(f);
      return;
    }
    if (f->face_index >> 16) {
      Owned<hb_face_t, hb_face_destroy> tables(tables_of(f));
      set_named_instance(f, tables.get());
    }
    m = read_metrics(f);
  });
  if (m) m->symbol_encoding = encoded;
  return m;
}

// The CPUs this process may run on, which may be fewer than the machine's.
size_t usable_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return size_t(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// The byte's glyph in the first of the face's charmaps that maps it, symbol
// encodings first: a symbol face's custom charmap may leave characters
// unmapped that its Unicode charmap has.
void map_bytes(FT_Face f, std::array<hb_codepoint_t, 256>* out) {
  std::vector<FT_CharMap> order;
  for (FT_Encoding e : {FT_ENCODING_MS_SYMBOL, FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD})
    for (int i = 0; i < f->num_charmaps; ++i)
      if (f->charmaps[i]->encoding == e) order.push_back(f->charmaps[i]);
  for (int i = 0; i < f->num_charmaps; ++i)
    if (std::find(order.begin(), order.end(), f->charmaps[i]) == order.end()) order.push_back(f->charmaps[i]);
  FT_CharMap selected = f->charmap;
  for (unsigned c = 0; c < 256; ++c) {
    for (FT_CharMap cm : order) {
      FT_Set_Charmap(f, cm);
      FT_UInt g = FT_Get_Char_Index(f, c);
      // Symbol fonts of the MS encoding may place their characters at
      // U+F000 and above.
      if (!g && cm->encoding == FT_ENCODING_MS_SYMBOL) g = FT_Get_Char_Index(f, 0xF000 + c);
      if (g) {
        (*out)[c] = g;
        break;
      }
    }
  }
  FT_Set_Charmap(f, selected);
}

hb_bool_t byte_glyph(hb_font_t*, void* font_data, hb_codepoint_t unicode, hb_codepoint_t* glyph, void*) {
  const auto& table = static_cast<const FontExtras*>(font_data)->byte_glyphs;
  *glyph = unicode < table.size() ? table[unicode] : 0;
  return *glyph != 0;
}

// A Type 1 face's kerning from its metrics file, scaled and rounded as
// FreeType scales and rounds the kerning it reads from one.
hb_position_t afm_kerning(hb_font_t* font, void* font_data, hb_codepoint_t left, hb_codepoint_t right, void*) {
  const auto* extras = static_cast<const FontExtras*>(font_data);
  FT_Pos k = extras->afm->find(left, right);
  const FT_Size_Metrics& m = extras->face->size->metrics;
  k = FT_MulFix(k, m.x_scale);
  unsigned x_ppem = 0, y_ppem = 0;
  hb_font_get_ppem(hb_font_get_parent(font), &x_ppem, &y_ppem);
  if (x_ppem) {
    if (m.x_ppem < 25) k = FT_MulDiv(k, m.x_ppem, 25);
    k = (k + 32) & -64;
  }
  return hb_position_t(k);
}

// Functions for a face's HarfBuzz font where it needs its own: a symbol
// face's character map, a Type 1 face's kerning; the rest from the
// FreeType font it is made over.
hb_font_funcs_t* extra_funcs(bool symbol, bool kerning) {
  using FuncsPtr = Owned<hb_font_funcs_t, hb_font_funcs_destroy>;
  auto make = [](bool with_bytes, bool with_kerning) {
    FuncsPtr f(hb_font_funcs_create());
    if (with_bytes) hb_font_funcs_set_nominal_glyph_func(f.get(), byte_glyph, nullptr, nullptr);
    if (with_kerning) hb_font_funcs_set_glyph_h_kerning_func(f.get(), afm_kerning, nullptr, nullptr);
    hb_font_funcs_make_immutable(f.get());
    return f;
  };
  static const FuncsPtr funcs[3] = {make(true, false), make(false, true), make(true, true)};
  return funcs[symbol && kerning ? 2 : kerning ? 1 : 0].get();
}

}  // namespace

std::optional<FaceMetrics> probe(const std::string& file, int index) {
  Library& lib = Runtime::get().use<Library>();
  return probe_with(lib.get(), lib.reads, file, index);
}

bool with_face(const std::string& file, int index, const std::function<void(FT_FaceRec_*)>& use) {
  Library& lib = Runtime::get().use<Library>();
  return with_stream_face(lib.get(), lib.reads, file, index, use);
}

uint64_t faces_read() { return Runtime::get().use<Library>().reads.load(); }

std::vector<std::optional<FaceMetrics>> probe_all(const std::vector<std::pair<std::string, int>>& faces) {
  std::vector<std::optional<FaceMetrics>> out(faces.size());
  std::atomic<uint64_t>& reads = Runtime::get().use<Library>().reads;
  // Opening a face costs from a tenth of a millisecond (TrueType) to a
  // millisecond (Type 1); ten thousand of them are worth the cores.
  constexpr size_t kPerWorker = 32;
  size_t workers = std::min<size_t>(usable_cpus(), (faces.size() + kPerWorker - 1) / kPerWorker);
  std::atomic<size_t> next{0};
  auto work = [&] {
    Library lib;  // its allocations counted apart, measured by no face
    for (size_t i; (i = next.fetch_add(1)) < faces.size();)
      out[i] = probe_with(lib.get(), reads, faces[i].first, faces[i].second);
  };
  if (workers <= 1) {
    work();
    return out;
  }
  {
    std::vector<std::jthread> pool;
    for (size_t w = 0; w < workers; ++w) pool.emplace_back(work);
  }  // joined here
  return out;
}

FaceCache& FaceCache::get() { return Runtime::get().use<FaceCache>(); }

FaceCache::FaceCache() : library_(Runtime::get().use<Library>()) {}

size_t freetype_bytes() { return Runtime::get().use<Library>().allocated.load(); }

std::shared_ptr<Face> FaceCache::open(const std::string& file, int index, bool symbol) {
  auto key = std::make_pair(file, index);
  if (auto it = open_.find(key); it != open_.end()) {
    if (std::shared_ptr<Face> face = it->second.lock()) {
      auto at = std::find(kept_.begin(), kept_.end(), face);
      if (at != kept_.end())
        kept_.splice(kept_.begin(), kept_, at);
      else
        kept_.push_front(face);
      trim();
      return face;
    }
  }
  if (!library_.get()) return nullptr;
  std::shared_ptr<FontFile> shared = files_[file].lock();
  if (!shared) {
    shared = std::make_shared<FontFile>(file);
    if (shared->fd.get() < 0) {
      files_.erase(file);
      return nullptr;
    }
    files_[file] = shared;
  }
  std::shared_ptr<Face> face(new Face);
  face->file_ = shared;
  Face::Libraries& lib = *face->lib_;
  lib.ft_allocated = &library_.allocated;
  const size_t before = library_.allocated.load();
  lib.reader = std::make_unique<Reader>(shared->fd.get());
  make_stream(&lib.stream, lib.reader.get(), shared->fd.size());
  FT_Open_Args args{};
  args.flags = FT_OPEN_STREAM;
  args.stream = &lib.stream;
  FT_Face f = nullptr;
  ++library_.reads;
  if (FT_Open_Face(library_.get(), &args, index, &f) != 0 || !f) return nullptr;
  lib.ft.reset(f);
  if (!FT_IS_SCALABLE(f)) return nullptr;
  lib.extras.face = f;
  attach_metrics(f, file, &lib.extras.afm);
  // HarfBuzz reads the tables through the file, which keeps one copy of
  // each that several of its faces share.
  lib.tables.reset(hb_face_create_for_tables(
      [](hb_face_t*, hb_tag_t tag, void* user) -> hb_blob_t* {
        auto* owner = static_cast<Face*>(user);
        if (!tag) return nullptr;
        std::vector<char> bytes = load_table(owner->lib_->ft.get(), tag);
        return bytes.empty() ? nullptr : owner->file_->share(tag, std::move(bytes));
      },
      face.get(), nullptr));
  hb_face_set_upem(lib.tables.get(), f->units_per_EM ? f->units_per_EM : 1000);
  hb_face_set_glyph_count(lib.tables.get(), unsigned(f->num_glyphs));
  set_named_instance(f, lib.tables.get());
  face->symbol_ = symbol;
  if (symbol) {
    // Symbol faces map single bytes through their own encodings.
    for (FT_Encoding e : {FT_ENCODING_MS_SYMBOL, FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD})
      if (FT_Select_Charmap(f, e) == 0) break;
    map_bytes(f, &lib.extras.byte_glyphs);
  }
  face->metrics_ = read_metrics(f);
  // One pixel per font unit: HarfBuzz then reports positions in font units
  // times 64, unhinted.
  FT_Set_Char_Size(f, 0, FT_F26Dot6(face->metrics_.em) * 64, 72, 72);
  Owned<hb_font_t, hb_font_destroy> ft_font(hb_ft_font_create_referenced(f));
  hb_ft_font_set_load_flags(ft_font.get(), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  // Glyphs and advances from FreeType; the layout tables from the face
  // above.
  lib.hb.reset(hb_font_create_sub_font(ft_font.get()));
  hb_font_set_face(lib.hb.get(), lib.tables.get());
  if (symbol || lib.extras.afm)
    hb_font_set_funcs(lib.hb.get(), extra_funcs(symbol, lib.extras.afm.has_value()), &lib.extras, nullptr);
  lib.buf.reset(hb_buffer_create());
  const size_t after = library_.allocated.load();
  face->ft_bytes_ = after - std::min(before, after) + Reader::kAhead;
  open_[key] = face;
  kept_.push_front(face);
  trim();
  return face;
}

void FaceCache::drop() {
  open_.clear();
  kept_.clear();
  files_.clear();
}

size_t FaceCache::size() const {
  size_t n = 0;
  for (const auto& [key, face] : open_) n += !face.expired();
  return n;
}

// Faces no one but the cache holds, and the shared tables of files only
// such faces use.
size_t FaceCache::kept_bytes() const {
  size_t bytes = 0;
  std::vector<const FontFile*> files;
  for (const std::shared_ptr<Face>& face : kept_) {
    if (face.use_count() > 1) continue;
    bytes += face->bytes();
    files.push_back(face->file().get());
  }
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  for (const FontFile* f : files) bytes += f->bytes();
  return bytes;
}

void FaceCache::trim() {
  // At most this many faces kept, each with its file open.
  constexpr size_t kMaxKept = 64;
  // The most recently used face stays: its caller is about to use it.
  while (kept_.size() > 1 && (kept_.size() > kMaxKept || kept_bytes() > budget_)) {
    auto last = std::prev(kept_.end());
    // A face in use counts for nothing here; the oldest unused one goes.
    while (last != kept_.begin() && last->use_count() > 1) --last;
    if (last == kept_.begin()) break;
    kept_.erase(last);
  }
  for (auto it = open_.begin(); it != open_.end();) it = it->second.expired() ? open_.erase(it) : std::next(it);
  for (auto it = files_.begin(); it != files_.end();) it = it->second.expired() ? files_.erase(it) : std::next(it);
}

Face::Face() : lib_(std::make_unique<Libraries>()) {}

Face::~Face() = default;

std::vector<ShapedGlyph> Face::shape(const char* text, int count) {
  std::vector<ShapedGlyph> out;
  if (count <= 0) return out;
  hb_buffer_t* b = lib_->buf.get();
  hb_buffer_reset(b);
  hb_buffer_add_latin1(b, reinterpret_cast<const uint8_t*>(text), count, 0, count);
  hb_buffer_set_direction(b, HB_DIRECTION_LTR);
  hb_buffer_set_script(b, HB_SCRIPT_LATIN);
  hb_buffer_set_language(b, hb_language_from_string("en", -1));
  hb_buffer_set_cluster_level(b, HB_BUFFER_CLUSTER_LEVEL_CHARACTERS);
  static const hb_feature_t features[] = {
      {HB_TAG('k', 'e', 'r', 'n'), 1, 0, ~0u}, {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
      {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u}, {HB_TAG('d', 'l', 'i', 'g'), 0, 0, ~0u},
      {HB_TAG('c', 'a', 'l', 't'), 0, 0, ~0u}, {HB_TAG('r', 'l', 'i', 'g'), 0, 0, ~0u},
  };
  hb_shape(lib_->hb.get(), b, features, sizeof features / sizeof features[0]);
  unsigned n = 0;
  hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &n);
  hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(b, &n);
  out.reserve(n);
  for (unsigned i = 0; i < n; ++i) {
    // HarfBuzz works at 64 units per font unit here (see open()).
    out.push_back({info[i].codepoint, info[i].cluster, pos[i].x_advance / 64, pos[i].y_advance / 64,
                   pos[i].x_offset / 64, pos[i].y_offset / 64});
  }
  return out;
}

const GlyphOutline& Face::outline(unsigned glyph) {
  auto it = outlines_.find(glyph);
  if (it != outlines_.end()) return it->second;
  GlyphOutline& path = outlines_[glyph];
  FT_Face f = lib_->ft.get();
  const size_t before = lib_->ft_allocated->load();
  if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    Collector c{&path};
    FT_Outline_Decompose(&f->glyph->outline, &funcs, &c);
    if (c.open) path.close();
  }
  const size_t after = lib_->ft_allocated->load();
  if (after > before) ft_bytes_ += after - before;
  outline_bytes_ += sizeof path + 64 + path.segments().size() * sizeof(Segment);
  return path;
}

}  // namespace tl::font
