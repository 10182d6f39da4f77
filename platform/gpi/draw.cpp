#include "gpi/draw.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "gpi/masks.h"
#include "gpi/pattern.h"
#include "gpi/render.h"
#include "stroke/stroke.h"

namespace tl::gpi {

namespace {

PointD world(POINTL p) { return {double(p.x), double(p.y)}; }

// The path being defined gets a figure to continue: a new one at the
// current position when it is empty or its last figure is closed.
void continue_figure(PresSpace& ps) {
  Path& building = ps.building();
  const auto& segs = building.segments();
  if (segs.empty() || segs.back().op == Segment::Op::Close) building.move_to(world(ps.position()));
}

uint32_t current_rgb(const PresSpace& ps) {
  uint32_t rgb = 0;
  color_rgb(ps.color, &rgb);
  return rgb;
}

void stroke_now(PresSpace& ps, const Path& path) {
  stroke_cosmetic(ps.prepare_to_draw(), path, current_rgb(ps), cosmetic_width(ps.line_width));
}

// Lines and curves outside a bracket: held back with those before them in
// the same colour and width, and stroked with them as one path.
void stroke_batched(PresSpace& ps, const Path& figure) {
  ps.canvas().add_line(figure, current_rgb(ps), cosmetic_width(ps.line_width));
}

// A rectangle, its corners rounded by quarter ellipses of radii rx, ry.
Path box_path(double x0, double y0, double x1, double y1, double rx, double ry) {
  Path p;
  if (rx <= 0 || ry <= 0) {
    p.move_to({x0, y0});
    p.line_to({x1, y0});
    p.line_to({x1, y1});
    p.line_to({x0, y1});
    p.close();
    return p;
  }
  const double k = 0.5522847498;  // cubic control distance for a quarter circle
  double kx = k * rx, ky = k * ry;
  p.move_to({x0 + rx, y0});
  p.line_to({x1 - rx, y0});
  p.curve_to({x1 - rx + kx, y0}, {x1, y0 + ry - ky}, {x1, y0 + ry});
  p.line_to({x1, y1 - ry});
  p.curve_to({x1, y1 - ry + ky}, {x1 - rx + kx, y1}, {x1 - rx, y1});
  p.line_to({x0 + rx, y1});
  p.curve_to({x0 + rx - kx, y1}, {x0, y1 - ry + ky}, {x0, y1 - ry});
  p.line_to({x0, y0 + ry});
  p.curve_to({x0, y0 + ry - ky}, {x0 + rx - kx, y0}, {x0 + rx, y0});
  p.close();
  return p;
}

// The same figures, each closed.
Path closed(const Path& path) {
  struct Closer {
    Path out;
    bool open = false;
    void move_to(PointD p) {
      if (open) out.close();
      out.move_to(p);
      open = false;
    }
    void line_to(PointD p) {
      out.line_to(p);
      open = true;
    }
    void curve_to(PointD c1, PointD c2, PointD end) {
      out.curve_to(c1, c2, end);
      open = true;
    }
    void close() {
      out.close();
      open = false;
    }
  } c;
  visit(path, c);
  if (c.open) c.out.close();
  return std::move(c.out);
}

bool have_path(const PresSpace& ps) { return !ps.in_path() && ps.finished().has_value(); }

}  // namespace

void erase(PresSpace& ps) {
  cairo_t* c = ps.prepare_to_draw();
  cairo_save(c);
  ps.use_color(CLR_BACKGROUND);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_restore(c);
}

double cosmetic_width(FIXED line_width) { return line_width > LINEWIDTH_NORMAL ? 2.0 : 1.0; }

stroke::StrokeStyle stroke_style(const PresSpace& ps) {
  stroke::StrokeStyle s;
  s.width = std::max(1.0, double(ps.line_width_geom));
  switch (ps.line_end) {
    case LINEEND_SQUARE: s.end = stroke::LineEnd::Square; break;
    case LINEEND_ROUND: s.end = stroke::LineEnd::Round; break;
    default: s.end = stroke::LineEnd::Flat; break;
  }
  switch (ps.line_join) {
    case LINEJOIN_ROUND: s.join = stroke::LineJoin::Round; break;
    case LINEJOIN_MITRE: s.join = stroke::LineJoin::Mitre; break;
    default: s.join = stroke::LineJoin::Bevel; break;
  }
  return s;
}

void move(PresSpace& ps, POINTL to) {
  if (ps.in_path()) ps.building().move_to(world(to));
  ps.set_position(to);
}

void line(PresSpace& ps, POINTL to) {
  if (ps.in_path()) {
    continue_figure(ps);
    ps.building().line_to(world(to));
  } else {
    Path p;
    p.move_to(world(ps.position()));
    p.line_to(world(to));
    stroke_batched(ps, p);
  }
  ps.set_position(to);
}

void splines(PresSpace& ps, const POINTL* points, long n) {
  Path drawn;
  Path& p = ps.in_path() ? ps.building() : drawn;
  if (ps.in_path())
    continue_figure(ps);
  else
    p.move_to(world(ps.position()));
  for (long i = 0; i + 2 < n; i += 3) p.curve_to(world(points[i]), world(points[i + 1]), world(points[i + 2]));
  if (!ps.in_path()) stroke_batched(ps, p);
  ps.set_position(points[n - 1]);
}

void box(PresSpace& ps, BoxDraw draw, POINTL corner, long hround, long vround) {
  const POINTL at = ps.position();
  double x0 = std::min(at.x, corner.x), x1 = std::max(at.x, corner.x);
  double y0 = std::min(at.y, corner.y), y1 = std::max(at.y, corner.y);
  double rx = std::min(double(std::labs(hround)) / 2, (x1 - x0) / 2),
         ry = std::min(double(std::labs(vround)) / 2, (y1 - y0) / 2);
  if (ps.in_path()) {
    ps.building().append(box_path(x0, y0, x1, y1, rx, ry));
    return;
  }
  if (draw != BoxDraw::Outline) {
    // World points are pel centres: half a pel more on every side covers
    // the pels of both corners.
    double grow = rx > 0 && ry > 0 ? 0.5 : 0;
    fill_area(ps, box_path(x0 - 0.5, y0 - 0.5, x1 + 0.5, y1 + 0.5, rx + grow, ry + grow), FillRule::Winding);
  }
  if (draw != BoxDraw::Fill) stroke_now(ps, box_path(x0, y0, x1, y1, rx, ry));
}

void fill_area(PresSpace& ps, const Path& path, FillRule rule) {
  cairo_t* c = ps.prepare_to_draw();
  cairo_new_path(c);
  // Through a mask kept for the next paint of the same area.
  if (set_area_source(c, ps.pattern, current_rgb(ps)))
    MaskCache::get().fill(c, path, rule);
  else
    cairo_new_path(c);
}

void outline(PresSpace& ps, const Path& path, bool close) { stroke_now(ps, close ? closed(path) : path); }

bool begin_path(PresSpace& ps) { return ps.begin_path(); }

bool end_path(PresSpace& ps) { return ps.end_path(); }

bool outline_path(PresSpace& ps) {
  if (!have_path(ps)) return false;
  Path p = std::move(*ps.take_finished());
  note_line(ps, p, {cosmetic_width(ps.line_width), {}, {}}, true);  // for TYPELAB_ANNOTATE
  outline(ps, p, true);
  return true;
}

bool fill_path(PresSpace& ps, FillRule rule) {
  if (!have_path(ps)) return false;
  Path p = std::move(*ps.take_finished());
  fill_area(ps, p, rule);
  return true;
}

// The area of path 1's wide line; the path is used up, also when the
// stroker fails. nullopt without a path or without an area.
static std::optional<Path> use_up_as_stroke(PresSpace& ps, bool kept) {
  if (!have_path(ps)) return std::nullopt;
  // The area is needed only as far as the client, and a little beyond for
  // the anti-aliased edge and a cosmetic outline of a modified path.
  const Device& d = ps.device();
  const BoxD client = BoxD{-0.5, -0.5, d.width - 0.5, d.height - 0.5}.grown(2);
  const stroke::StrokeStyle style = stroke_style(ps);
  note_line(ps, *ps.finished(), style, false);  // for TYPELAB_ANNOTATE
  std::optional<Path> area = stroke::stroke_area(*ps.take_finished(), style, &client, kept);
  return area;
}

bool stroke_path(PresSpace& ps) {
  std::optional<Path> area = use_up_as_stroke(ps, false);
  if (area) fill_area(ps, *area, FillRule::Winding);
  return area.has_value();
}

bool modify_path(PresSpace& ps) {
  std::optional<Path> area = use_up_as_stroke(ps, true);
  if (area) ps.set_finished(std::move(*area));
  return area.has_value();
}

bool set_clip_path(PresSpace& ps, FillRule rule, ClipMode mode) {
  if (!have_path(ps)) return false;
  Path p = closed(*ps.take_finished());
  std::vector<ClipArea> clip;
  if (mode == ClipMode::Intersect) clip = ps.clip_paths();
  clip.push_back({std::move(p), rule});
  ps.set_clip_paths(std::move(clip));
  return true;
}

void reset_clip_path(PresSpace& ps) { ps.set_clip_paths({}); }

}  // namespace tl::gpi
