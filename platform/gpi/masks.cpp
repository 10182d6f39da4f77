#include "gpi/masks.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/hash.h"
#include "core/runtime.h"
#include "gpi/render.h"

namespace tl::gpi {
namespace {

// A mask larger than this many pels is not kept: the area is filled.
constexpr int64_t kMaxPels = int64_t(1) << 22;

void add_bytes(Fnv1a* h, const void* p, size_t n) {
  const auto* b = static_cast<const unsigned char*>(p);
  for (size_t i = 0; i < n; ++i) h->add(b[i]);
}

}  // namespace

MaskCache& MaskCache::get() { return Runtime::get().use<MaskCache>(); }

MaskCache::MaskCache(size_t budget) : budget_(budget) {}

void MaskCache::fill(cairo_t* c, const Path& path, FillRule rule) {
  if (cairo_surface_get_type(cairo_get_group_target(c)) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_pattern_get_type(cairo_get_source(c)) == CAIRO_PATTERN_TYPE_SOLID) {
    // A vector target keeps the path itself; a solid colour is filled as
    // it always was (cairo rounds its edge pels a level apart through a
    // mask), a pattern or a group gives the same pels either way.
    set_path(c, path);
    cairo_set_fill_rule(c, cairo_rule(rule));
    cairo_fill(c);
    return;
  }
  cairo_new_path(c);
  const BoxD b = bounds(path);
  if (b.empty()) return;
  cairo_matrix_t m;
  cairo_get_matrix(c, &m);
  // The path's box in device pels, one more on each side for the
  // anti-aliased edge, within what the clip lets show.
  double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
  for (PointD p : {PointD{b.x0, b.y0}, PointD{b.x1, b.y0}, PointD{b.x0, b.y1}, PointD{b.x1, b.y1}}) {
    cairo_matrix_transform_point(&m, &p.x, &p.y);
    x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  }
  cairo_save(c);
  cairo_identity_matrix(c);
  double cx0, cy0, cx1, cy1;
  cairo_clip_extents(c, &cx0, &cy0, &cx1, &cy1);
  x0 = std::max(std::floor(x0) - 1, std::floor(cx0));
  y0 = std::max(std::floor(y0) - 1, std::floor(cy0));
  x1 = std::min(std::ceil(x1) + 1, std::ceil(cx1));
  y1 = std::min(std::ceil(y1) + 1, std::ceil(cy1));
  if (!(x0 < x1 && y0 < y1)) {
    cairo_restore(c);
    return;
  }
  const cairo_rectangle_int_t area{int(x0), int(y0), int(x1 - x0), int(y1 - y0)};
  if (int64_t(area.width) * area.height > kMaxPels) {
    // Too large to keep: filled as it is.
    cairo_restore(c);
    set_path(c, path);
    cairo_set_fill_rule(c, cairo_rule(rule));
    cairo_fill(c);
    return;
  }

  const double matrix[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  Fnv1a h;
  for (const Segment& s : path.segments()) {
    h.add(uint8_t(s.op));
    add_bytes(&h, s.p, sizeof s.p);
  }
  add_bytes(&h, matrix, sizeof matrix);
  for (int v : {area.x, area.y, area.width, area.height}) add_bytes(&h, &v, sizeof v);
  h.add(uint8_t(rule));
  const uint64_t hash = h.value();

  auto hit = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) {
    const Key& k = e.key;
    return k.hash == hash && k.rule == rule && std::equal(k.matrix, k.matrix + 6, matrix) && k.area.x == area.x &&
           k.area.y == area.y && k.area.width == area.width && k.area.height == area.height &&
           k.segments == path.segments();
  });
  if (hit != entries_.end()) {
    entries_.splice(entries_.begin(), entries_, hit);
  } else {
    SurfacePtr mask(cairo_image_surface_create(CAIRO_FORMAT_A8, area.width, area.height));
    {
      CairoPtr mc(cairo_create(mask.get()));
      cairo_translate(mc.get(), -area.x, -area.y);
      cairo_transform(mc.get(), &m);
      set_path(mc.get(), path);
      cairo_set_fill_rule(mc.get(), cairo_rule(rule));
      cairo_fill(mc.get());
    }
    cairo_surface_flush(mask.get());
    ++made_;
    const size_t bytes = size_t(cairo_image_surface_get_stride(mask.get())) * size_t(area.height) +
                         path.segments().size() * sizeof(Segment);
    Key key{path.segments(), rule, {}, area, hash};
    std::memcpy(key.matrix, matrix, sizeof matrix);
    entries_.push_front({std::move(key), std::move(mask), bytes});
    bytes_ += bytes;
    // The one just made stays, even alone over the budget.
    while (bytes_ > budget_ && entries_.size() > 1) {
      bytes_ -= entries_.back().bytes;
      entries_.pop_back();
    }
  }
  cairo_mask_surface(c, entries_.front().mask.get(), area.x, area.y);
  cairo_restore(c);
}

}  // namespace tl::gpi
