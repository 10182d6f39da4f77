/*
 * Opens font faces through FreeType, measures them, shapes Latin-1 text with HarfBuzz and extracts
 * glyph outlines. Probing opens a face just long enough to copy its metrics out, on the runtime's
 * library or, in bulk, on one library per worker. Drawing goes through the cache instead, which
 * keeps each scalable face open together with a HarfBuzz font and buffer. Shaping reuses that
 * buffer and outlines are remembered per face, so both calls change the face's own state without a
 * lock.
 */
#include "font/face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include "core/owner.h"
#include "core/runtime.h"

namespace pm::font {

// A FreeType library: the process's one (owned by the runtime), or a
// worker's own while it reads metrics.
class Library {
 public:
  // When FreeType cannot start, the pointer stays null; probing and opening both test for that
  // before using it.
  Library() {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) == 0) lib_.reset(l);
  }
  FT_Library get() const { return lib_.get(); }

 private:
  Owned<FT_LibraryRec_, FT_Done_FreeType> lib_;
};

using FtFacePtr = Owned<FT_FaceRec_, FT_Done_Face>;

struct Face::Libraries {
  // Declared first so that it goes last: HarfBuzz's font holds a reference
  // to the FreeType face.
  FtFacePtr ft;
  Owned<hb_font_t, hb_font_destroy> hb;
  Owned<hb_buffer_t, hb_buffer_destroy> buf;
};

namespace {

// Collects a FreeType outline as lines and cubics in font units.
struct Collector {
  Path* path;
  // FreeType's curve callbacks do not pass the starting point, which conic_to needs, so each
  // callback records where it ended.
  FT_Vector last{};
  bool open = false;
};

PointD pt(const FT_Vector* v) { return {double(v->x), double(v->y)}; }

// FreeType announces no end of contour, so a new start closes the one before. Returning 0 lets the
// decomposition go on.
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
  // Each cubic control point lies two thirds of the way from an end point to the quadratic's: from
  // (0,0) to (60,0) with control (30,60) they are (20,40) and (40,40).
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
  // The em is never left at zero.
  m.em = f->units_per_EM ? f->units_per_EM : 1000;
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
  auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
  // FreeType marks a missing OS/2 table with version 0xFFFF. Windows metrics come first, then the
  // face's own, then its bounding box.
  if (os2 && os2->version != 0xFFFF && (os2->usWinAscent || os2->usWinDescent)) {
    m.ascender = os2->usWinAscent;
    m.descender = os2->usWinDescent;
  } else if (f->ascender || f->descender) {
    m.ascender = f->ascender;
    // FreeType's descender is negative below the baseline, while the metrics hold a positive
    // depth: -200 becomes 200.
    m.descender = -f->descender;
  } else {
    m.ascender = int(f->bbox.yMax);
    m.descender = int(-f->bbox.yMin);
  }
  if (os2 && os2->version != 0xFFFF) {
    // The x-height field exists only from version 2 of the table on.
    m.x_height = os2->version >= 2 ? os2->sxHeight : 0;
    m.avg_width = os2->xAvgCharWidth;
    m.weight_class = os2->usWeightClass;
    m.width_class = os2->usWidthClass;
    m.strikeout_size = os2->yStrikeoutSize;
    m.strikeout_pos = os2->yStrikeoutPosition;
  }
  if (hhea) m.line_gap = hhea->Line_Gap;
  m.max_advance = f->max_advance_width;
  // These fallbacks depend on their order: the x-height must be settled before the strikeout
  // position is derived from it.
  if (!m.avg_width) m.avg_width = m.max_advance / 2;
  if (!m.x_height) m.x_height = m.em / 2;
  m.underline_size = f->underline_thickness;
  m.underline_pos = f->underline_position;
  if (!m.strikeout_size) m.strikeout_size = m.underline_size;
  if (!m.strikeout_pos) m.strikeout_pos = m.x_height / 2;
  m.bbox_ymin = int(f->bbox.yMin);
  m.bbox_ymax = int(f->bbox.yMax);
  // An empty box is replaced by the line's extent: ascender 800 and descender 200 give -200 to
  // 800.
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
  // Without a usable strike the default metrics are returned, so the face still counts as
  // readable.
  if (f->num_fixed_sizes < 1 || FT_Select_Size(f, 0) != 0) return m;
  const FT_Size_Metrics& s = f->size->metrics;
  m.em = f->available_sizes[0].height > 0 ? f->available_sizes[0].height : 1;
  // Strike metrics are in 64ths of a pixel: 832 becomes 13.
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

std::optional<FaceMetrics> probe_with(FT_Library lib, const std::string& file, int index) {
  FT_Face f = nullptr;
  if (!lib || FT_New_Face(lib, file.c_str(), index, &f) != 0 || !f) return std::nullopt;
  // Closes the face on return; the metrics are plain copies.
  FtFacePtr owned(f);
  return FT_IS_SCALABLE(f) ? read_metrics(f) : read_strike_metrics(f);
}

}  // namespace

std::optional<FaceMetrics> probe(const std::string& file, int index) {
  return probe_with(Runtime::get().use<Library>().get(), file, index);
}

std::vector<std::optional<FaceMetrics>> probe_all(const std::vector<std::pair<std::string, int>>& faces) {
  std::vector<std::optional<FaceMetrics>> out(faces.size());
  // Opening a face costs from a tenth of a millisecond (TrueType) to a
  // millisecond (Type 1); ten thousand of them are worth the cores.
  constexpr size_t kPerWorker = 32;
  // Rounded up, so 100 faces ask for 4 workers, limited by the core count, which may be reported
  // as 0.
  size_t workers = std::min<size_t>(std::max(1u, std::thread::hardware_concurrency()),
                                    (faces.size() + kPerWorker - 1) / kPerWorker);
  // Each index is handed out once and the result vector is already full size, so workers write
  // separate elements without a lock.
  std::atomic<size_t> next{0};
  auto work = [&] {
    Library lib;
    for (size_t i; (i = next.fetch_add(1)) < faces.size();)
      out[i] = probe_with(lib.get(), faces[i].first, faces[i].second);
  };
  if (workers <= 1) {
    work();
    return out;
  }
  {
    // The threads use locals by reference, so they must be joined before the function returns.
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
  // The symbol flag is not part of the key: it takes effect only when the face is first opened.
  if (it != faces_.end()) return it->second;
  FT_Face f = nullptr;
  if (!library_.get() || FT_New_Face(library_.get(), file.c_str(), index, &f) != 0 || !f) return nullptr;
  std::shared_ptr<Face> face(new Face);
  // Ownership passes before the next check, so a refused bitmap face is still closed.
  face->lib_->ft.reset(f);
  if (!FT_IS_SCALABLE(f)) return nullptr;
  face->symbol_ = symbol;
  if (symbol) {
    // Symbol faces map single bytes through their own encoding.
    for (FT_Encoding e : {FT_ENCODING_MS_SYMBOL, FT_ENCODING_ADOBE_CUSTOM, FT_ENCODING_ADOBE_STANDARD})
      if (FT_Select_Charmap(f, e) == 0) break;
  }
  face->metrics_ = read_metrics(f);
  // One pixel per font unit: HarfBuzz then reports positions in font units
  // times 64, unhinted.
  FT_Set_Char_Size(f, 0, FT_F26Dot6(face->metrics_.em) * 64, 72, 72);
  // HarfBuzz takes its scale from the size just set, so this must follow it. An advance of 1000
  // font units then arrives as 64000.
  face->lib_->hb.reset(hb_ft_font_create_referenced(f));
  hb_ft_font_set_load_flags(face->lib_->hb.get(), FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
  face->lib_->buf.reset(hb_buffer_create());
  // Only a fully prepared face is stored; a failed open is tried again next time.
  faces_[key] = face;
  return face;
}

Face::Face() : lib_(std::make_unique<Libraries>()) {}

// Defined here because destroying the libraries needs their complete type.
Face::~Face() = default;

std::vector<ShapedGlyph> Face::shape(const char* text, int count) {
  std::vector<ShapedGlyph> out;
  if (count <= 0) return out;
  hb_buffer_t* b = lib_->buf.get();
  // Resetting also clears direction, script, language and cluster level, hence they are set on
  // every call.
  hb_buffer_reset(b);
  hb_buffer_add_latin1(b, reinterpret_cast<const uint8_t*>(text), count, 0, count);
  hb_buffer_set_direction(b, HB_DIRECTION_LTR);
  hb_buffer_set_script(b, HB_SCRIPT_LATIN);
  hb_buffer_set_language(b, hb_language_from_string("en", -1));
  // Keeps clusters per character, so each glyph's cluster is the offset of a byte in the text.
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
  // The entry is made before loading, so a glyph that fails to load is remembered as an empty
  // path.
  GlyphOutline& path = outlines_[glyph];
  FT_Face f = lib_->ft.get();
  // Unscaled loading yields font units whatever size was set for HarfBuzz.
  if (FT_Load_Glyph(f, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
      f->glyph->format == FT_GLYPH_FORMAT_OUTLINE) {
    FT_Outline_Funcs funcs{move_to, line_to, conic_to, cubic_to, 0, 0};
    Collector c{&path};
    FT_Outline_Decompose(&f->glyph->outline, &funcs, &c);
    // Closes the last contour; a blank glyph such as a space never opened one.
    if (c.open) path.close();
  }
  return path;
}

}  // namespace pm::font
