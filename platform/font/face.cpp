#include "font/face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include FT_MULTIPLE_MASTERS_H
#include FT_MODULE_H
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
#include <thread>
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

struct Face::Libraries {
  // In order of need, so that each goes after what rests on it: FreeType
  // reads through the stream, HarfBuzz's fonts hold references to the
  // FreeType face and to the face that reads its tables.
  std::unique_ptr<Reader> reader;
  FT_StreamRec stream{};
  FtFacePtr ft;
  Owned<hb_face_t, hb_face_destroy> tables;
  Owned<hb_font_t, hb_font_destroy> hb;
  Owned<hb_buffer_t, hb_buffer_destroy> buf;
  std::array<hb_codepoint_t, 256> byte_glyphs{};      // a symbol face's glyph for each byte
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

// A Type 1 face's metrics file beside it (the same name ending in .afm):
// attached, so that its kerning pairs are used. FreeType reads it whole
// while attaching it, through a pread stream like the face's own.
void attach_metrics(FT_Face f, const std::string& file) {
  if (!ends_in(file, {".pfb", ".pfa", ".t1"})) return;
  std::string stem = file.substr(0, file.rfind('.'));
  for (const char* ext : {".afm", ".AFM"}) {
    Fd fd(stem + ext);
    if (fd.get() < 0 || fd.size() <= 0 || fd.size() > (off_t(16) << 20)) continue;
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
  with_stream_face(lib, reads, file, index, [&](FT_Face f) {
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
  const auto& table = *static_cast<const std::array<hb_codepoint_t, 256>*>(font_data);
  *glyph = unicode < table.size() ? table[unicode] : 0;
  return *glyph != 0;
}

// Functions for a symbol face's HarfBuzz font: its own character map, the
// rest from the FreeType font it is made over.
hb_font_funcs_t* byte_glyph_funcs() {
  static const Owned<hb_font_funcs_t, hb_font_funcs_destroy> funcs = [] {
    Owned<hb_font_funcs_t, hb_font_funcs_destroy> f(hb_font_funcs_create());
    hb_font_funcs_set_nominal_glyph_func(f.get(), byte_glyph, nullptr, nullptr);
    hb_font_funcs_make_immutable(f.get());
    return f;
  }();
  return funcs.get();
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
  attach_metrics(f, file);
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
    map_bytes(f, &lib.byte_glyphs);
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
  if (symbol) hb_font_set_funcs(lib.hb.get(), byte_glyph_funcs(), &lib.byte_glyphs, nullptr);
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
