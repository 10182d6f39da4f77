// Geometry in world coordinates: points, and paths made of figures of lines
// and cubic Bezier curves. Glyph outlines, lines and curves all become one
// of these, so drawing text, filling a path, stroking it and clipping to it
// use the very same geometry.
#pragma once

#include <algorithm>
#include <limits>
#include <vector>

namespace tl {

struct PointD {
  double x = 0, y = 0;
  bool operator==(const PointD&) const = default;
};

// An axis-aligned box, x0 <= x <= x1 and y0 <= y <= y1; empty when that
// holds no point. The default box is empty and grows to hold the points
// added to it.
struct BoxD {
  double x0 = std::numeric_limits<double>::infinity(), y0 = std::numeric_limits<double>::infinity();
  double x1 = -std::numeric_limits<double>::infinity(), y1 = -std::numeric_limits<double>::infinity();
  bool empty() const { return !(x0 <= x1 && y0 <= y1); }
  // Whether the boxes share a point; an empty box meets none.
  bool meets(const BoxD& o) const {
    return !empty() && !o.empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1;
  }
  bool holds(const BoxD& o) const { return x0 <= o.x0 && o.x1 <= x1 && y0 <= o.y0 && o.y1 <= y1; }
  bool holds(PointD p) const { return x0 <= p.x && p.x <= x1 && y0 <= p.y && p.y <= y1; }
  void add(PointD p) { *this = {std::min(x0, p.x), std::min(y0, p.y), std::max(x1, p.x), std::max(y1, p.y)}; }
  BoxD intersected(const BoxD& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
  BoxD grown(double d) const { return {x0 - d, y0 - d, x1 + d, y1 + d}; }
  BoxD moved(PointD by) const { return {x0 + by.x, y0 + by.y, x1 + by.x, y1 + by.y}; }
  bool operator==(const BoxD&) const = default;
};

struct Segment {
  enum class Op { Move, Line, Cubic, Close };
  Op op = Op::Move;
  PointD p[3];  // Move/Line: p[0]; Cubic: control points p[0], p[1], end p[2]
  bool operator==(const Segment&) const = default;
};

class Path {
 public:
  void move_to(PointD p);
  void line_to(PointD p);
  void curve_to(PointD c1, PointD c2, PointD end);
  void close();
  void append(const Path& other);
  void clear() { segs_.clear(); }
  bool empty() const { return segs_.empty(); }
  const std::vector<Segment>& segments() const { return segs_; }
  bool operator==(const Path&) const = default;

 private:
  std::vector<Segment> segs_;
};

// Feeds a segment, or each segment of a path in order, to a sink: anything
// with move_to, line_to, curve_to and close as Path has them, so a Path
// sink copies. Code that walks a path writes a sink, not a switch.
template <typename Sink>
void visit(const Segment& s, Sink&& sink) {
  switch (s.op) {
    case Segment::Op::Move: sink.move_to(s.p[0]); break;
    case Segment::Op::Line: sink.line_to(s.p[0]); break;
    case Segment::Op::Cubic: sink.curve_to(s.p[0], s.p[1], s.p[2]); break;
    case Segment::Op::Close: sink.close(); break;
  }
}
template <typename Sink>
void visit(const Path& path, Sink&& sink) {
  for (const Segment& s : path.segments()) visit(s, sink);
}

// A sink that maps every point through `map` before it passes it on.
template <typename Map, typename Sink>
class Mapped {
 public:
  Mapped(Map map, Sink& sink) : map_(map), sink_(sink) {}
  void move_to(PointD p) { sink_.move_to(map_(p)); }
  void line_to(PointD p) { sink_.line_to(map_(p)); }
  void curve_to(PointD c1, PointD c2, PointD end) { sink_.curve_to(map_(c1), map_(c2), map_(end)); }
  void close() { sink_.close(); }

 private:
  Map map_;
  Sink& sink_;
};

// The box of every point of the path, control points included, which
// holds its curves; empty for a path without points.
BoxD bounds(const Path& path);

// Which points a path encloses: those it winds round an odd number of
// times, or any non-zero number of times.
enum class FillRule { Alternate, Winding };

// A figure flattened to straight pieces; a closed one ends where it starts.
struct Polyline {
  std::vector<PointD> points;
  bool closed = false;
};

// The path's figures as polylines, curves split until no piece strays more
// than `tolerance` world units from its curve.
std::vector<Polyline> flatten(const Path& path, double tolerance);

// The parts of the polylines inside the box. A figure that leaves it is
// cut where it crosses the edge, into open pieces; one wholly inside stays
// as it is, closed or open.
std::vector<Polyline> clip(const std::vector<Polyline>& lines, const BoxD& box);

}  // namespace tl
