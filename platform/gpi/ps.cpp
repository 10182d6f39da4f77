#include "gpi/ps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/handles.h"
#include "core/runtime.h"
#include "font/metrics.h"
#include "gpi/glyphs.h"
#include "gpi/render.h"

namespace tl::gpi {

bool color_rgb(long index, uint32_t* rgb) {
  static const uint32_t table[16] = {0xFFFFFF, 0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00, 0x000000,
                                     0x808080, 0x000080, 0x800000, 0x800080, 0x008000, 0x008080, 0x808000, 0xCCCCCC};
  if (index >= 0 && index < 16) {
    *rgb = table[index];
  } else if (index == CLR_WHITE) {
    *rgb = 0xFFFFFF;
  } else if (index == CLR_BLACK || index == CLR_DEFAULT) {
    *rgb = 0x000000;
  } else {
    return false;
  }
  return true;
}

PresSpace::PresSpace(cairo_surface_t* target, int height, HDC hdc, const Device& dev, const cairo_region_t* clip,
                     const Caches& caches)
    : hdc_(hdc), dev_(dev), caches_(caches), height_(height), canvas_(target, height, clip) {
  // The default character box: 12 points at the device's font resolution,
  // in sixteenths of a pel.
  char_box.cx = FIXED(((16 * dev.dpi_x * 120 + 360) / 720) << 12);
  char_box.cy = FIXED(((16 * dev.dpi_y * 120 + 360) / 720) << 12);
}

void PresSpace::use_color(long index) {
  uint32_t rgb = 0;
  color_rgb(index, &rgb);
  set_source_rgb(prepare_to_draw(), rgb);
}

font::Face* PresSpace::face() { return shared_face().get(); }

std::shared_ptr<font::Face> PresSpace::shared_face() {
  if (charset_ != LCID_DEFAULT) {
    auto it = fonts_.find(charset_);
    if (it != fonts_.end()) {
      LogFont& f = it->second;
      if (!f.face) f.face = caches_.faces.open(f.info->file, f.info->index, f.info->symbol);
      if (f.face) return f.face;
    }
  }
  return default_face();
}

font::Face* PresSpace::open_face(const font::FaceInfo& info) {
  if (auto f = caches_.faces.open(info.file, info.index, info.symbol)) return f.get();
  return default_face().get();
}

// The catalog's default face, opened on first use and kept.
const std::shared_ptr<font::Face>& PresSpace::default_face() {
  if (!default_face_) {
    font::FaceRef d = caches_.catalog.default_face();
    default_face_ = caches_.faces.open(d->file, d->index, d->symbol);
  }
  return default_face_;
}

font::FaceRef PresSpace::face_ref() {
  if (charset_ != LCID_DEFAULT) {
    auto it = fonts_.find(charset_);
    if (it != fonts_.end()) return it->second.info;
  }
  return caches_.catalog.default_face();
}

const font::FaceInfo& PresSpace::face_info() { return *face_ref(); }

TextAttrs PresSpace::text_attrs() const {
  TextAttrs a;
  a.cx = char_box.cx / 65536.0;
  a.cy = char_box.cy / 65536.0;
  a.shear_x = char_shear.x;
  a.shear_y = char_shear.y;
  a.angle_x = char_angle.x;
  a.angle_y = char_angle.y;
  a.extra = char_extra / 65536.0;
  a.break_extra = char_break_extra / 65536.0;
  return a;
}

bool PresSpace::create_font(long lcid, const FATTRS& attrs, bool* matched) {
  // An lcid may be defined again while it is not the selected font; the new
  // definition replaces the old.
  if (charset_ == lcid) return false;
  LogFont f;
  f.attrs = attrs;
  std::string_view name(attrs.szFacename, strnlen(attrs.szFacename, FACESIZE));
  font::Catalog::Match m = caches_.catalog.match(name, attrs.usCodePage, attrs.idRegistry);
  f.info = m.face;
  f.matched = m.found;
  fonts_[lcid] = std::move(f);
  *matched = m.found;
  return true;
}

bool PresSpace::select_font(long lcid) {
  if (lcid != LCID_DEFAULT && !fonts_.count(lcid)) return false;
  charset_ = lcid;
  return true;
}

bool PresSpace::delete_font(long lcid) {
  if (!fonts_.erase(lcid)) return false;
  if (charset_ == lcid) charset_ = LCID_DEFAULT;
  return true;
}

bool PresSpace::begin_path() {
  if (in_path_) return false;
  in_path_ = true;
  building_.clear();
  finished_.reset();
  return true;
}

bool PresSpace::end_path() {
  if (!in_path_) return false;
  in_path_ = false;
  finished_ = std::move(building_);
  building_.clear();
  return true;
}

void PresSpace::metrics(FONTMETRICS* out) {
  const font::FaceInfo& face = face_info();
  font::face_metrics(face, caches_.catalog.registry(face), dev_.dpi_x, dev_.dpi_y, char_box.cx / 65536.0,
                     char_box.cy / 65536.0, out);
}

// Upright text along the x axis covers the same band of heights whatever
// its advance: the face's glyph extents, scaled and sheared. Text in that
// band above or below the area being painted leaves no pixel.
bool PresSpace::out_of_sight(const font::FaceInfo& info, const TextAttrs& a, POINTL start) const {
  if (in_path_ || a.angle_y != 0 || a.angle_x <= 0) return false;
  const font::FaceMetrics& m = info.metrics;
  double flip = a.shear_y < 0 ? -1 : 1;
  double lo = m.bbox_ymin * a.cy / m.em * flip, hi = m.bbox_ymax * a.cy / m.em * flip;
  if (lo > hi) std::swap(lo, hi);
  int top_row = 0, rows = height_;
  if (const cairo_region_t* update = canvas_.update()) {
    cairo_rectangle_int_t r;
    cairo_region_get_extents(update, &r);
    top_row = r.y;
    rows = r.height;
  }
  // World y of the painted rows' centres, one pel of margin for the
  // anti-aliased edge.
  double lowest = height_ - 1 - (top_row + rows - 1) - 1.5, highest = height_ - 1 - top_row + 1.5;
  return rows <= 0 || start.y + hi < lowest || start.y + lo > highest;
}

// Where the pen ends after text that ends `along` the baseline from start,
// rounded to a point.
static POINTL pen_end(POINTL start, const TextAttrs& a, double along) {
  PointD end = TextTransform(a).map(0, 0, along);
  return {LONG(std::lround(start.x + end.x)), LONG(std::lround(start.y + end.y))};
}

// How far along the baseline the pen ends after the text.
static double advance(font::Face& f, const TextAttrs& a, const char* text, long count) {
  return layout_runs(f, a, text, int(count), [](const Layout&) {});
}

bool PresSpace::char_string_at(POINTL start, const char* text, long count) {
  TextAttrs a = text_attrs();
  font::FaceRef info = face_ref();
  if (out_of_sight(*info, a, start)) {
    if (info->file.empty()) return false;  // no face to draw with at all
    // Its end is where the position goes, worked out only if it is read.
    position_.defer([this, info, a, text = std::string(text, size_t(count)), start]() -> std::optional<POINTL> {
      font::Face* f = open_face(*info);
      if (!f) return std::nullopt;
      return pen_end(start, a, advance(*f, a, text.data(), long(text.size())));
    });
    return true;
  }
  std::shared_ptr<font::Face> f = shared_face();
  if (!f) return false;
  PointD origin{double(start.x), double(start.y)};
  // Each run of the text is drawn, or added to the path, as it is laid out.
  double end = 0;
  if (in_path_) {
    // The path may be filled, clipped to or stroked later, all within the
    // client: glyphs farther from it than its larger side are left out.
    const double margin = std::max(dev_.width, height_);
    const BoxD near{-0.5 - margin, -0.5 - margin, dev_.width - 0.5 + margin, height_ - 0.5 + margin};
    end = layout_runs(*f, a, text, int(count),
                      [&](const Layout& l) { append_outline(*f, a, l, origin, &building_, &near); });
  } else if (!dev_.vector) {
    use_color(color);
    end = layout_runs(*f, a, text, int(count), [&](const Layout& l) {
      draw_glyphs(prepare_to_draw(), canvas_.world_to_device(), caches_.glyphs, f, a, l, origin);
    });
  } else {
    // A vector target keeps text as filled outlines.
    use_color(color);
    const BoxD client{-1.5, -1.5, dev_.width + 0.5, height_ + 0.5};
    Path p;
    end = layout_runs(*f, a, text, int(count), [&](const Layout& l) { append_outline(*f, a, l, origin, &p, &client); });
    fill(p, FillRule::Winding);
  }
  position_.set(pen_end(start, a, end));
  return true;
}

bool PresSpace::text_box(const char* text, long count, POINTL out[5]) {
  font::Face* f = face();
  if (!f) return false;
  TextAttrs a = text_attrs();
  Layout l;  // the box needs only where the pen ends
  l.end = advance(*f, a, text, count);
  FONTMETRICS fm;
  metrics(&fm);
  BoxPoint box[5];
  gpi::text_box(a, l, fm.lMaxAscender, fm.lMaxDescender, box);
  for (int i = 0; i < 5; ++i) out[i] = {LONG(box[i].x), LONG(box[i].y)};
  return true;
}

void PresSpace::fill(const Path& path, FillRule rule) {
  cairo_t* c = prepare_to_draw();
  set_path(c, path);
  cairo_set_fill_rule(c, cairo_rule(rule));
  use_color(color);
  cairo_fill(c);
}

namespace {

// The process's spaces and devices, owned by the runtime.
struct Spaces {
  // The fonts a space holds come from the catalog and its face cache, its
  // text from the glyph cache: they are made first, so they outlive every
  // space.
  Spaces() : caches{font::Catalog::get(), font::FaceCache::get(), GlyphCache::get()} {}
  Caches caches;
  HandleTable<PresSpace> ps{Kind::PresSpace};
  HandleTable<Device> devices{Kind::Device};
};

Spaces& spaces() { return Runtime::get().use<Spaces>(); }

}  // namespace

HPS create_ps(cairo_surface_t* target, int height, const Device& dev, const cairo_region_t* clip) {
  Spaces& t = spaces();
  HDC hdc = t.devices.add(std::make_unique<Device>(dev));
  if (!hdc) return NULLHANDLE;
  HPS h = t.ps.add(std::make_unique<PresSpace>(target, height, hdc, dev, clip, t.caches));
  if (!h) t.devices.take(hdc);
  return h;
}

void flush_ps(HPS hps) {
  if (PresSpace* ps = lookup_ps(hps)) ps->flush();
}

void destroy_ps(HPS hps) {
  Spaces& t = spaces();
  if (auto ps = t.ps.take(hps)) {
    ps->flush();
    draw_notes(*ps);  // the paint is over: its annotations go on top
    t.devices.take(ps->hdc());
  }
}

PresSpace* lookup_ps(HPS hps) { return spaces().ps.get(hps); }
const Device* lookup_device(HDC hdc) { return spaces().devices.get(hdc); }

}  // namespace tl::gpi
