#include "gpi/glyphs.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/runtime.h"
#include "gpi/render.h"

namespace tl::gpi {

namespace {

// A mask of more pels than this is not worth keeping: such a glyph is
// filled straight from its outline instead.
constexpr double kLargestMask = 1 << 20;

struct PelBox {
  int x0, y0, x1, y1;  // x0 <= x < x1, y0 <= y < y1
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

PelBox intersect(PelBox a, PelBox b) {
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

PelBox unite(PelBox a, PelBox b) {
  return {std::min(a.x0, b.x0), std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

// Appends a glyph's outline mapped by m and moved by `by`.
void add_outline(cairo_t* c, const Path& outline, const GlyphMatrix& m, PointD by) {
  auto at = [&](PointD p) {
    PointD q = m.apply(p);
    return PointD{q.x + by.x, q.y + by.y};
  };
  CairoPath path{c};
  visit(outline, Mapped(at, path));
}

unsigned char saturated(unsigned char a, unsigned char b) {
  unsigned v = unsigned(a) + b;
  return (unsigned char)(v > 255 ? 255 : v);
}

// Adds a row of coverage to another, sixteen pels at a time, which
// compilers turn into vector adds.
void add_row(unsigned char* __restrict d, const unsigned char* __restrict s, int n) {
  int x = 0;
  for (; x + 16 <= n; x += 16)
    for (int k = 0; k < 16; ++k) d[x + k] = saturated(d[x + k], s[x + k]);
  for (; x < n; ++x) d[x] = saturated(d[x], s[x]);
}

// Adds a mask into the string's coverage, saturating: glyphs that share a
// pel add their coverage as one filled outline would.
void add_coverage(unsigned char* into, int stride, PelBox into_box, const GlyphMask& mask, PelBox mask_box) {
  PelBox b = intersect(into_box, mask_box);
  for (int y = b.y0; y < b.y1; ++y)
    add_row(into + size_t(y - into_box.y0) * size_t(stride) + (b.x0 - into_box.x0),
            mask.data + size_t(y - mask_box.y0) * size_t(mask.stride) + (b.x0 - mask_box.x0), b.x1 - b.x0);
}

}  // namespace

GlyphSet::Glyph& GlyphSet::glyph(font::Face& face, unsigned id) {
  auto it = glyphs_.find(id);
  if (it != glyphs_.end()) return it->second;
  bytes_ += 64;
  Glyph& g = glyphs_[id];
  g.bounds = m_.map(glyph_bounds(face, id), {0, 0});
  return g;
}

const GlyphMask& GlyphSet::mask(font::Face& face, unsigned id, Glyph& glyph, int phase_x, int phase_y) {
  const int phase = phase_x + kPhases * phase_y;
  for (const auto& m : glyph.masks)
    if (m->phase == phase) return *m;
  GlyphMask& mask = *glyph.masks.emplace_back(std::make_unique<GlyphMask>());
  mask.phase = phase;
  ++*made_;
  bytes_ += 64;
  const PointD shift{double(phase_x) / kPhases, double(phase_y) / kPhases};
  const BoxD ink = glyph.bounds.moved(shift);
  if (ink.empty()) return mask;
  // The outline's pels, and one more on every side.
  mask.x = int(std::floor(ink.x0)) - 1;
  mask.y = int(std::floor(ink.y0)) - 1;
  // Whole runs of 16 pels, which add in one step (add_row).
  mask.width = (int(std::ceil(ink.x1)) + 1 - mask.x + 15) / 16 * 16;
  mask.height = int(std::ceil(ink.y1)) + 1 - mask.y;
  mask.surface.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, mask.width, mask.height));
  if (cairo_surface_status(mask.surface.get()) != CAIRO_STATUS_SUCCESS) {
    // Too long a side for an image (a glyph stretched past 32767 pels):
    // no mask; the glyph is filled from its outline instead.
    mask.surface.reset();
    return mask;
  }
  CairoPtr c(cairo_create(mask.surface.get()));
  add_outline(c.get(), face.outline(id), m_, {shift.x - mask.x, shift.y - mask.y});
  cairo_set_fill_rule(c.get(), CAIRO_FILL_RULE_WINDING);
  cairo_fill(c.get());
  cairo_surface_flush(mask.surface.get());
  mask.data = cairo_image_surface_get_data(mask.surface.get());
  mask.stride = cairo_image_surface_get_stride(mask.surface.get());
  bytes_ += size_t(mask.stride) * size_t(mask.height);
  return mask;
}

GlyphCache& GlyphCache::get() { return Runtime::get().use<GlyphCache>(); }

// The sets render from faces of the face cache: it is made first and goes
// after them.
GlyphCache::GlyphCache() { font::FaceCache::get(); }

// Equal when the matrices hold the same bits, as KeyHash hashes them.
bool GlyphCache::Key::operator==(const Key& o) const {
  if (face != o.face) return false;
  for (size_t i = 0; i < std::size(m); ++i)
    if (std::bit_cast<uint64_t>(m[i]) != std::bit_cast<uint64_t>(o.m[i])) return false;
  return true;
}

size_t GlyphCache::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<uint64_t>{}(k.face);
  for (double v : k.m) {
    uint64_t b;
    std::memcpy(&b, &v, sizeof b);
    h ^= std::hash<uint64_t>{}(b) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  }
  return h;
}

uint64_t GlyphCache::face_id(const std::shared_ptr<font::Face>& face) {
  FaceId& f = faces_[face.get()];
  if (f.face.expired()) f = {face, next_face_++};
  return f.id;
}

std::shared_ptr<GlyphSet> GlyphCache::set(const std::shared_ptr<font::Face>& face, const GlyphMatrix& m) {
  Key key{face_id(face), {m.xx, m.yx, m.xy, m.yy}};
  if (auto it = index_.find(key); it != index_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->set;
  }
  lru_.push_front({key, std::make_shared<GlyphSet>(m, &made_)});
  index_[key] = lru_.begin();
  return lru_.front().set;
}

size_t GlyphCache::bytes() const {
  size_t n = 0;
  for (const Entry& e : lru_) n += e.set->bytes();
  return n;
}

void GlyphCache::set_budget(size_t budget) {
  budget_ = budget;
  trim();
}

void GlyphCache::trim() {
  size_t n = bytes();
  while (n > budget_ && !lru_.empty()) {
    n -= lru_.back().set->bytes();
    index_.erase(lru_.back().key);
    lru_.pop_back();
  }
}

void draw_glyphs(cairo_t* cr, const cairo_matrix_t& world_to_device, GlyphCache& cache,
                 const std::shared_ptr<font::Face>& face, const TextAttrs& a, const Layout& l, PointD start) {
  const cairo_matrix_t& w = world_to_device;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  const BoxD visible{cx0, cy0, cx1, cy1};
  const PelBox seen{int(std::floor(cx0)), int(std::floor(cy0)), int(std::ceil(cx1)), int(std::ceil(cy1))};

  // Font units to device pels.
  const GlyphMatrix g = glyph_matrix(*face, a);
  const GlyphMatrix m{w.xx * g.xx + w.xy * g.yx, w.yx * g.xx + w.yy * g.yx, w.xx * g.xy + w.xy * g.yy,
                      w.yx * g.xy + w.yy * g.yy};
  std::shared_ptr<GlyphSet> set = cache.set(face, m);

  struct Placed {
    const GlyphMask* mask;
    PelBox box;
  };
  std::vector<Placed> placed;
  std::vector<std::pair<unsigned, PointD>> large;  // glyphs filled from their outline
  PelBox all{0, 0, 0, 0};
  for (const PlacedGlyph& pg : l.glyphs) {
    PointD o = glyph_origin(*face, a, pg, start);
    PointD d{w.xx * o.x + w.xy * o.y + w.x0, w.yx * o.x + w.yy * o.y + w.y0};
    GlyphSet::Glyph& glyph = set->glyph(*face, pg.id);
    const BoxD ink = glyph.bounds.moved(d);
    if (!ink.meets(visible)) continue;
    if ((ink.x1 - ink.x0 + 3) * (ink.y1 - ink.y0 + 3) > kLargestMask) {
      large.push_back({pg.id, d});
      continue;
    }
    // The origin to the nearest phase, ties to even so that text mirrored
    // about a world point rounds as its mirror image.
    double qx = std::nearbyint(d.x * kPhases), qy = std::nearbyint(d.y * kPhases);
    double ix = std::floor(qx / kPhases), iy = std::floor(qy / kPhases);
    const GlyphMask& mask = set->mask(*face, pg.id, glyph, int(qx - kPhases * ix), int(qy - kPhases * iy));
    if (!mask.surface) {
      if (!ink.empty()) large.push_back({pg.id, d});
      continue;
    }
    PelBox b{int(ix) + mask.x, int(iy) + mask.y, int(ix) + mask.x + mask.width, int(iy) + mask.y + mask.height};
    all = placed.empty() ? b : unite(all, b);
    placed.push_back({&mask, b});
  }

  const PelBox area = intersect(all, seen);
  if (!placed.empty() && !area.empty()) {
    const int width = area.x1 - area.x0, height = area.y1 - area.y0;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    std::vector<unsigned char>& data = cache.scratch_;
    if (data.size() < size_t(stride) * size_t(height)) data.resize(size_t(stride) * size_t(height));
    std::memset(data.data(), 0, size_t(stride) * size_t(height));
    for (const Placed& p : placed) add_coverage(data.data(), stride, area, *p.mask, p.box);
    SurfacePtr coverage(cairo_image_surface_create_for_data(data.data(), CAIRO_FORMAT_A8, width, height, stride));
    cairo_surface_mark_dirty(coverage.get());
    cairo_mask_surface(cr, coverage.get(), area.x0, area.y0);
  }
  if (!large.empty()) {
    cairo_new_path(cr);
    for (const auto& [id, d] : large) add_outline(cr, face->outline(id), m, d);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
  }
  cairo_restore(cr);
  cache.trim();
}

}  // namespace tl::gpi
