#include "gpi/canvas.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "gpi/masks.h"
#include "gpi/render.h"

namespace tl::gpi {

namespace {

// A batch this long is stroked at once, so memory stays bounded however
// many lines a program draws in one colour.
constexpr size_t kMaxBatchSegments = 1 << 16;

BoxD hull(std::initializer_list<PointD> points) {
  BoxD b;
  for (const PointD& p : points) b.add(p);
  return b;
}

PointD mid(PointD a, PointD b) { return {(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// Cuts figures down to what can show in `keep`. A cubic is split in
// halves until each piece lies wholly inside keep or wholly outside it (or
// is a 256th of the curve); pieces outside are left out, and the figure
// goes on after them with a move. Keep must hold the stroke's width: the
// ends the cuts make then lie outside what shows.
class Cutter {
 public:
  Cutter(const BoxD& keep, Path* out) : keep_(keep), out_(out) {}
  void move_to(PointD p) {
    at_ = p;
    broken_ = true;
  }
  void line_to(PointD p) {
    if (keep_.meets(hull({at_, p}))) {
      draw_from(at_);
      out_->line_to(p);
      at_ = p;
    } else {
      move_to(p);
    }
  }
  void curve_to(PointD p1, PointD p2, PointD p3, int depth = 8) {
    const PointD p0 = at_;
    BoxD h = hull({p0, p1, p2, p3});
    if (!keep_.meets(h)) {
      move_to(p3);
    } else if (depth == 0 || keep_.holds(h)) {
      draw_from(p0);
      out_->curve_to(p1, p2, p3);
      at_ = p3;
    } else {
      // de Casteljau at t = 1/2: the two halves are the same curve.
      PointD a = mid(p0, p1), b = mid(p1, p2), c = mid(p2, p3), d = mid(a, b), e = mid(b, c), m = mid(d, e);
      curve_to(a, d, m, depth - 1);
      at_ = m;
      curve_to(e, c, p3, depth - 1);
    }
  }
  void close() {}  // only open figures are cut

 private:
  BoxD keep_;
  Path* out_;
  PointD at_;
  bool broken_ = true;  // the next piece starts a figure
  void draw_from(PointD p) {
    if (broken_) out_->move_to(p);
    broken_ = false;
  }
};

// The figures of `lines` cut to `area` grown by margin. A closed figure is
// kept whole, so that its joins stay.
Path within(const Path& lines, const BoxD& area, double margin) {
  const BoxD keep = area.grown(margin);
  const auto& segs = lines.segments();
  Path out;
  Cutter cut(keep, &out);
  for (size_t i = 0, end = 0; i < segs.size(); i = end) {
    for (end = i + 1; end < segs.size() && segs[end].op != Segment::Op::Move;) ++end;
    bool closed = std::any_of(segs.begin() + long(i), segs.begin() + long(end),
                              [](const Segment& s) { return s.op == Segment::Op::Close; });
    for (size_t k = i; k < end; ++k) {
      if (closed)
        visit(segs[k], out);
      else
        visit(segs[k], cut);
    }
  }
  return out;
}

}  // namespace

Canvas::Canvas(cairo_surface_t* target, int height, const cairo_region_t* update)
    : cr_(cairo_create(target)), height_(height) {
  if (update) update_.reset(cairo_region_copy(update));
  set_clip({});
}

cairo_t* Canvas::prepare_to_draw() {
  flush_lines();
  open_group();
  return cr_.get();
}

void Canvas::set_clip(std::vector<ClipArea> paths) {
  flush();
  clip_ = std::move(paths);
  cairo_t* c = cr_.get();
  cairo_reset_clip(c);
  cairo_identity_matrix(c);
  if (update_) {
    cairo_new_path(c);
    int n = cairo_region_num_rectangles(update_.get());
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r;
      cairo_region_get_rectangle(update_.get(), i, &r);
      cairo_rectangle(c, r.x, r.y, r.width, r.height);
    }
    cairo_clip(c);
  }
  if (!clip_.empty()) {
    // The clip paths' common bounding box, in whole pixels and one more
    // for the anti-aliased edge: the group is drawn within it.
    BoxD b = bounds(clip_[0].path);
    for (size_t i = 1; i < clip_.size(); ++i) b = b.intersected(bounds(clip_[i].path));
    // In pixels (x + 0.5, height - 0.5 - y), within the target's rows; the
    // target itself bounds the columns (its width is not known here: a
    // recording surface for vector output has none to ask).
    const double h = height_;
    double left = std::max(std::floor(b.x0 + 0.5) - 1, 0.0), right = std::max(std::ceil(b.x1 + 0.5) + 1, 0.0);
    double top = std::clamp(std::floor(h - 0.5 - b.y1) - 1, 0.0, h);
    double bottom = std::clamp(std::ceil(h - 0.5 - b.y0) + 1, 0.0, h);
    cairo_new_path(c);
    if (!b.empty()) cairo_rectangle(c, left, top, right - left, bottom - top);
    cairo_clip(c);
  }
  const cairo_matrix_t m = world_to_device();
  cairo_set_matrix(c, &m);
  cairo_clip_extents(c, &shown_.x0, &shown_.y0, &shown_.x1, &shown_.y1);
}

cairo_matrix_t Canvas::world_to_device() const {
  cairo_matrix_t m;
  cairo_matrix_init(&m, 1, 0, 0, -1, 0.5, height_ - 0.5);
  return m;
}

void Canvas::add_line(const Path& figure, uint32_t rgb, double width) {
  if (!lines_.empty() &&
      (rgb != lines_rgb_ || width != lines_width_ || goes_on(figure) || lines_.segments().size() >= kMaxBatchSegments))
    flush_lines();
  lines_.append(figure);
  lines_rgb_ = rgb;
  lines_width_ = width;
}

// Whether the figure starts where the held lines end: a line drawn on from
// the last. The two share that end pel, which was drawn twice, once by
// each stroke, and still is.
bool Canvas::goes_on(const Path& figure) const {
  const Segment& last = lines_.segments().back();
  const PointD end = last.op == Segment::Op::Cubic ? last.p[2] : last.p[0];
  const PointD start = figure.segments().front().p[0];
  return last.op != Segment::Op::Close && start.x == end.x && start.y == end.y;
}

void Canvas::flush() {
  flush_lines();
  close_group();
}

void Canvas::flush_lines() {
  if (lines_.empty()) return;
  open_group();
  stroke_cosmetic(cr_.get(), within(lines_, shown_, lines_width_ + 1), lines_rgb_, lines_width_);
  lines_.clear();
}

void Canvas::open_group() {
  if (grouped_ || clip_.empty()) return;
  cairo_push_group(cr_.get());
  grouped_ = true;
}

// The group through the clip paths: all but the last as a clip, the last
// filled with the group as its source.
void Canvas::close_group() {
  if (!grouped_) return;
  grouped_ = false;
  cairo_t* c = cr_.get();
  cairo_pop_group_to_source(c);
  cairo_save(c);
  for (size_t i = 0; i + 1 < clip_.size(); ++i) {
    set_path(c, clip_[i].path);
    cairo_set_fill_rule(c, cairo_rule(clip_[i].rule));
    cairo_clip(c);
  }
  // The last through a mask kept for the next paint under the same clip.
  MaskCache::get().fill(c, clip_.back().path, clip_.back().rule);
  cairo_restore(c);
  cairo_set_source_rgb(c, 0, 0, 0);  // lets the group go
}

}  // namespace tl::gpi
