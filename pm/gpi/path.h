// A path in world coordinates: figures of lines and cubic Bezier curves.
// Glyph outlines, lines and curves all become one of these, so drawing text,
// filling a path and clipping to it use the very same geometry.
#pragma once

#include <cairo.h>

#include <vector>

namespace pm {

struct PointD {
  double x = 0, y = 0;
};

struct Segment {
  enum class Op { Move, Line, Cubic, Close };
  Op op = Op::Move;
  PointD p[3];  // Move/Line: p[0]; Cubic: control points p[0], p[1], end p[2]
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

  // Replaces cairo's current path with this one (in cairo's user space).
  void to_cairo(cairo_t* cr) const;

 private:
  std::vector<Segment> segs_;
};

}  // namespace pm
