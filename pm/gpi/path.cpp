/*
 * Collects moves, lines, curves and closes as segments in call order and replays them one for one
 * into cairo, whose matrix at that moment maps the coordinates.
 */
#include "gpi/path.h"

namespace pm {

void Path::move_to(PointD p) { segs_.push_back({Segment::Op::Move, {p, {}, {}}}); }
void Path::line_to(PointD p) { segs_.push_back({Segment::Op::Line, {p, {}, {}}}); }
void Path::curve_to(PointD c1, PointD c2, PointD end) { segs_.push_back({Segment::Op::Cubic, {c1, c2, end}}); }
void Path::close() { segs_.push_back({Segment::Op::Close, {}}); }
void Path::append(const Path& other) { segs_.insert(segs_.end(), other.segs_.begin(), other.segs_.end()); }

void Path::to_cairo(cairo_t* cr) const {
  // cairo keeps its path between calls, so without this the segments would extend whatever path
  // was left there.
  cairo_new_path(cr);
  for (const Segment& s : segs_) {
    switch (s.op) {
      case Segment::Op::Move: cairo_move_to(cr, s.p[0].x, s.p[0].y); break;
      case Segment::Op::Line: cairo_line_to(cr, s.p[0].x, s.p[0].y); break;
      case Segment::Op::Cubic: cairo_curve_to(cr, s.p[0].x, s.p[0].y, s.p[1].x, s.p[1].y, s.p[2].x, s.p[2].y); break;
      case Segment::Op::Close: cairo_close_path(cr); break;
    }
  }
}

}  // namespace pm
