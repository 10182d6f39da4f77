#include "font/face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <fcntl.h>
#include <hb-ft.h>
#include <hb.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <thread>
#include <utility>

#include "core/owner.h"
#include "core/runtime.h"

namespace tl::font {

// A FreeType library: the process's one (owned by the runtime), or a
// worker's own while it reads metrics.
class Library {
 public:
  Library() {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) == 0) lib_.reset(l);
  }
  FT_Library get() const { return lib_.get(); }

  std::atomic<uint64_t> reads{0};  // faces read, the workers' included (the process's library only)

 private:
  Owned<FT_LibraryRec_, FT_Done_FreeType> lib_;
};

using FtFacePtr = Owned<FT_FaceRec_, FT_Done_Face>;

struct Face::Libraries {
  // In order of need, so that each goes after what rests on it: FreeType
  // reads the bytes, HarfBuzz's font holds a reference to the FreeType face.
  std::vector<FT_Byte> bytes;
  FtFacePtr ft;
  Owned<hb_font_t, hb_font_destroy> hb;
  Owned<hb_buffer_t, hb_buffer_destroy> buf;
  std::array<hb_codepoint_t, 256> byte_glyphs{};  // a symbol face's glyph for each byte
};

namespace {

class Fd {
 public:
  explicit Fd(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// The whole file as it is now; a file cut short while it is read gives what
// was there.
bool read_file(const std::string& path, std::vector<FT_Byte>* out) {
  Fd fd(path);
  struct stat st;
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return false;
  out->resize(size_t(std::max<off_t>(st.st_size, 0)));
  size_t got = 0;
  while (got < out->size()) {
    ssize_t n = ::pread(fd.get(), out->data() + got, out->size() - got, off_t(got));
    if (n < 0) return false;
    if (n == 0) break;
    got += size_t(n);
  }
  out->resize(got);
  return true;
}

// A FreeType stream that reads the file with pread into FreeType's own
// buffers: a file cut short under it gives a read error, not a fault.
unsigned long stream_read(FT_Stream s, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) return offset <= s->size ? 0 : 1;  // a seek: 0 when it succeeds
  ssize_t n = ::pread(int(s->descriptor.value), buffer, count, off_t(offset));
  return n < 0 ? 0 : static_cast<unsigned long>(n);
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
  }
  m.italic = (f->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
  return m;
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
  struct stat st;
  if (!lib || fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return false;
  FT_StreamRec stream{};
  stream.size = static_cast<unsigned long>(st.st_size);
  stream.descriptor.value = fd.get();
  stream.read = stream_read;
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
  with_stream_face(lib, reads, file, index,
                   [&](FT_Face f) { m = FT_IS_SCALABLE(f) ? read_metrics(f) : read_strike_metrics(f); });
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
    Library lib;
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

std::shared_ptr<Face> FaceCache::open(const std::string& file, int index, bool symbol) {
  auto key = std::make_pair(file, index);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second;
  std::shared_ptr<Face> face(new Face);
  Face::Libraries& lib = *face->lib_;
  if (!library_.get() || !read_file(file, &lib.bytes)) return nullptr;
  FT_Face f = nullptr;
  ++library_.reads;
  if (FT_New_Memory_Face(library_.get(), lib.bytes.data(), FT_Long(lib.bytes.size()), index, &f) != 0 || !f)
    return nullptr;
  lib.ft.reset(f);
  if (!FT_IS_SCALABLE(f)) return nullptr;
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
  lib.hb.reset(hb_ft_font_create_referenced(f));
  hb_ft_font_set_load_flags(lib.hb.get(), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  if (symbol) {
    // A font over the FreeType one whose character map is the table above.
    Owned<hb_font_t, hb_font_destroy> sub(hb_font_create_sub_font(lib.hb.get()));
    hb_font_set_funcs(sub.get(), byte_glyph_funcs(), &lib.byte_glyphs, nullptr);
    lib.hb = std::move(sub);
  }
  lib.buf.reset(hb_buffer_create());
  faces_[key] = face;
  return face;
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
  if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    Collector c{&path};
    FT_Outline_Decompose(&f->glyph->outline, &funcs, &c);
    if (c.open) path.close();
  }
  return path;
}

}  // namespace tl::font
