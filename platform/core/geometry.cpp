#include "core/geometry.h"

#include <algorithm>
#include <cmath>

namespace tl {

void Path::move_to(PointD p) { segs_.push_back({Segment::Op::Move, {p, {}, {}}}); }
void Path::line_to(PointD p) { segs_.push_back({Segment::Op::Line, {p, {}, {}}}); }
void Path::curve_to(PointD c1, PointD c2, PointD end) { segs_.push_back({Segment::Op::Cubic, {c1, c2, end}}); }
void Path::close() { segs_.push_back({Segment::Op::Close, {}}); }
void Path::append(const Path& other) { segs_.insert(segs_.end(), other.segs_.begin(), other.segs_.end()); }

BoxD bounds(const Path& path) {
  struct Bounds {
    BoxD box;
    void move_to(PointD p) { box.add(p); }
    void line_to(PointD p) { box.add(p); }
    void curve_to(PointD c1, PointD c2, PointD end) {
      box.add(c1);
      box.add(c2);
      box.add(end);
    }
    void close() {}
  } b;
  visit(path, b);
  return b.box;
}

namespace {

void push_distinct(std::vector<PointD>& pts, PointD p) {
  if (pts.empty() || pts.back().x != p.x || pts.back().y != p.y) pts.push_back(p);
}

// Splits a cubic into n equal parameter steps, n from Wang's bound on the
// distance between a curve and its chords.
void flatten_cubic(std::vector<PointD>& pts, PointD p0, PointD p1, PointD p2, PointD p3, double tolerance) {
  auto dd = [](PointD a, PointD b, PointD c) { return std::hypot(a.x - 2 * b.x + c.x, a.y - 2 * b.y + c.y); };
  double m = std::max(dd(p0, p1, p2), dd(p1, p2, p3));
  int n = std::clamp(int(std::ceil(std::sqrt(0.75 * m / tolerance))), 1, 1000);
  for (int i = 1; i <= n; ++i) {
    double t = double(i) / n, u = 1 - t;
    double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    push_distinct(pts, {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
}

// Follows a path's figures, adding each one's flattened points to a
// polyline of its own.
class Flattener {
 public:
  explicit Flattener(double tolerance) : tolerance_(tolerance) {}
  void move_to(PointD p) {
    finish(false);
    at_ = p;
  }
  void line_to(PointD p) {
    begin_if_needed();
    push_distinct(cur_.points, p);
    at_ = p;
    drawn_ = true;
  }
  void curve_to(PointD c1, PointD c2, PointD end) {
    begin_if_needed();
    flatten_cubic(cur_.points, at_, c1, c2, end, tolerance_);
    at_ = end;
    drawn_ = true;
  }
  void close() {
    finish(true);
    at_ = start_;  // a closed figure returns to where it started
  }
  std::vector<Polyline> done() {
    finish(false);
    return std::move(out_);
  }

 private:
  double tolerance_;
  std::vector<Polyline> out_;
  Polyline cur_;
  PointD start_{}, at_{};
  bool drawn_ = false;  // the current figure has a line or curve

  void finish(bool closed) {
    if (drawn_) {
      if (closed && cur_.points.size() > 1) push_distinct(cur_.points, start_);
      cur_.closed = closed && cur_.points.size() > 2;
      out_.push_back(std::move(cur_));
    }
    cur_ = {};
    drawn_ = false;
  }
  void begin_if_needed() {
    if (cur_.points.empty()) {
      start_ = at_;
      cur_.points.push_back(at_);
    }
  }
};

}  // namespace

std::vector<Polyline> flatten(const Path& path, double tolerance) {
  Flattener f(tolerance);
  visit(path, f);
  return f.done();
}

namespace {

// Liang and Barsky: the parameters [t0, t1] of the segment a + t (b - a)
// inside the box; false when no part of it is.
bool clip_segment(const BoxD& box, PointD a, PointD b, double* t0, double* t1) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - box.x0, box.x1 - a.x, a.y - box.y0, box.y1 - a.y};
  *t0 = 0;
  *t1 = 1;
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else if (p[i] < 0) {
      *t0 = std::max(*t0, q[i] / p[i]);
    } else {
      *t1 = std::min(*t1, q[i] / p[i]);
    }
  }
  return *t0 <= *t1;
}

}  // namespace

std::vector<Polyline> clip(const std::vector<Polyline>& lines, const BoxD& box) {
  std::vector<Polyline> out;
  for (const Polyline& l : lines) {
    auto outside = std::find_if(l.points.begin(), l.points.end(), [&](PointD p) { return !box.holds(p); });
    if (outside == l.points.end()) {
      out.push_back(l);
      continue;
    }
    // A closed figure is followed from a point outside, so that no piece
    // is split where the figure starts.
    std::vector<PointD> pts = l.points;
    if (l.closed) {
      pts.pop_back();  // the start again
      std::rotate(pts.begin(), pts.begin() + (outside - l.points.begin()), pts.end());
      pts.push_back(pts.front());
    }
    Polyline piece;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
      const PointD a = pts[i], b = pts[i + 1];
      double t0, t1;
      if (!clip_segment(box, a, b, &t0, &t1)) continue;
      if (piece.points.empty()) piece.points.push_back({a.x + t0 * (b.x - a.x), a.y + t0 * (b.y - a.y)});
      push_distinct(piece.points, t1 == 1 ? b : PointD{a.x + t1 * (b.x - a.x), a.y + t1 * (b.y - a.y)});
      if (t1 < 1) {  // it leaves the box here
        if (piece.points.size() > 1) out.push_back(std::move(piece));
        piece = {};
      }
    }
    if (piece.points.size() > 1) out.push_back(std::move(piece));
  }
  return out;
}

}  // namespace tl
