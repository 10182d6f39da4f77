#include "gpi/annotate.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/fatal.h"
#include "core/runtime.h"
#include "core/settings.h"
#include "gpi/ps.h"
#include "gpi/render.h"

namespace tl::gpi {
namespace {

// The setting, read once per process.
struct Setting {
  bool on = false;
  Setting() { on = settings().annotate; }
};

void use(cairo_t* c, Mark m, double alpha = kAnnotationAlpha) {
  const uint32_t rgb = kMarkRgb[int(m)];
  cairo_set_source_rgba(c, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

PointD unit(PointD v) {
  const double len = std::hypot(v.x, v.y);
  return len > 0 ? PointD{v.x / len, v.y / len} : PointD{1, 0};
}

// A line from `from` along direction d, length len, with an open head;
// returns the tip.
PointD arrow(cairo_t* c, PointD from, PointD d, double len) {
  const PointD tip{from.x + d.x * len, from.y + d.y * len};
  const double head = std::min(6.0, len / 3);
  cairo_move_to(c, from.x, from.y);
  cairo_line_to(c, tip.x, tip.y);
  for (double side : {1.0, -1.0}) {
    // Back from the tip, 25 degrees off the shaft.
    const double cs = std::cos(0.436), sn = std::sin(0.436) * side;
    const PointD back{-(d.x * cs - d.y * sn), -(d.x * sn + d.y * cs)};
    cairo_move_to(c, tip.x, tip.y);
    cairo_line_to(c, tip.x + back.x * head, tip.y + back.y * head);
  }
  return tip;
}

std::string decimal(double v) {
  char buf[320];  // room for any double
  (void)std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string pair(long x, long y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

// Labels, written upright beside world points in the default face with
// the library's own text engine (the same outlines a program's text has).
// Each one moves down, a line at a time, off the labels already placed, so
// labels of marks that coincide (copies drawn from one start point) stay
// readable, and stays within the client.
class Labels {
 public:
  Labels(cairo_t* c, int width, int height) : c_(c), width_(width), height_(height) {
    font::FaceRef d = font::Catalog::get().default_face();
    face_ = font::open_cached(d->file, d->index, d->symbol);
    attrs_.cx = attrs_.cy = kSize;
  }

  // Writes parts of text, each in its mark's colour, one after another,
  // with the lower-left corner near world point p.
  void write(PointD p, const std::vector<std::pair<Mark, std::string>>& parts) {
    if (!face_) return;
    double width = 0;
    for (const auto& part : parts) width += advance(part.second + " ");
    Box b{p.x + 3, p.y + 3, p.x + 3 + width, p.y + 3 + kSize};
    // Within the client: moved left off its right edge, down off its top.
    const double left = std::min(0.0, width_ - 2 - b.right), down = std::min(0.0, height_ - 2 - b.top);
    b = {b.left + left, b.bottom + down, b.right + left, b.top + down};
    for (int tries = 0; tries < 12 && overlaps(b); ++tries) {
      b.bottom -= kSize + 1;
      b.top -= kSize + 1;
    }
    placed_.push_back(b);
    double at = b.left;
    for (const auto& [m, text] : parts) {
      draw(int(m), {at, b.bottom + 2}, text);
      at += advance(text + " ");
    }
  }

  // Text in mark m's colour (a neutral grey for kNoMark) from world point
  // `at` on its baseline, with a pale halo that keeps it readable over the
  // picture.
  void draw(int m, PointD at, const std::string& text) {
    if (!face_) return;
    const Layout l = layout(*face_, attrs_, text.data(), int(text.size()));
    Path path;
    append_outline(*face_, attrs_, l, at, &path);
    cairo_save(c_);
    set_path(c_, path);
    cairo_set_source_rgba(c_, 1, 1, 1, 0.8);
    cairo_set_line_width(c_, 2.5);
    cairo_set_fill_rule(c_, CAIRO_FILL_RULE_WINDING);
    cairo_stroke_preserve(c_);
    if (m == kNoMark)
      cairo_set_source_rgba(c_, 0.25, 0.25, 0.25, 1);
    else
      use(c_, Mark(m), 1);
    cairo_fill(c_);
    cairo_restore(c_);
  }

  // Keeps labels off a world rectangle (the legend's).
  void reserve(double left, double bottom, double right, double top) { placed_.push_back({left, bottom, right, top}); }

  double advance(const std::string& text) const {
    return face_ ? layout(*face_, attrs_, text.data(), int(text.size())).end : 0;
  }

  static constexpr double kSize = 11;  // the em, pels
  static constexpr int kNoMark = -1;

 private:
  struct Box {
    double left, bottom, right, top;  // world, y up
  };
  bool overlaps(const Box& b) const {
    for (const Box& o : placed_)
      if (b.left < o.right && o.left < b.right && b.bottom < o.top && o.bottom < b.top) return true;
    return false;
  }
  cairo_t* c_;
  double width_, height_;
  std::shared_ptr<font::Face> face_;
  TextAttrs attrs_;
  std::vector<Box> placed_;
};

// What a string's marks show, and whether its values differ from the
// string's before it (values are written where they change).
void draw_note(cairo_t* c, const TextNote& n, const TextNote* before, Labels& labels) {
  const PointD s{double(n.start.x), double(n.start.y)};
  auto at = [&](long i) { return PointD{s.x + n.box[i].x, s.y + n.box[i].y}; };

  // The text box: its four corners joined, round the box.
  use(c, Mark::TextBox);
  for (long i : {TXTBOX_TOPLEFT, TXTBOX_TOPRIGHT, TXTBOX_BOTTOMRIGHT, TXTBOX_BOTTOMLEFT}) {
    const PointD p = at(i);
    if (i == TXTBOX_TOPLEFT)
      cairo_move_to(c, p.x, p.y);
    else
      cairo_line_to(c, p.x, p.y);
  }
  cairo_close_path(c);
  cairo_stroke(c);

  // The baseline direction and the shear, the direction of upright strokes,
  // both through the text geometry's own transform. The shear runs up the
  // box's left edge and its head stands out past the top corner.
  const TextTransform t(n.attrs);
  const double height = std::clamp(std::fabs(n.attrs.cy), 12.0, 64.0);
  use(c, Mark::Baseline);
  arrow(c, s, unit(t.map(1, 0, 0)), 1.5 * height);
  cairo_stroke(c);
  use(c, Mark::Shear);
  const double up = std::hypot(double(n.box[TXTBOX_TOPLEFT].x), double(n.box[TXTBOX_TOPLEFT].y));
  arrow(c, s, unit(t.map(0, 1, 0)), std::max(up, 4.0) + 10);
  cairo_stroke(c);

  // The start point as a cross.
  use(c, Mark::Start);
  const double r = 4;
  cairo_move_to(c, s.x - r, s.y);
  cairo_line_to(c, s.x + r, s.y);
  cairo_move_to(c, s.x, s.y - r);
  cairo_line_to(c, s.x, s.y + r);
  cairo_stroke(c);

  // The advance: a dot where the pen ends, the concatenation point.
  use(c, Mark::Advance);
  const PointD cp = at(TXTBOX_CONCAT);
  cairo_new_sub_path(c);
  cairo_arc(c, cp.x, cp.y, 2.5, 0, 2 * M_PI);
  cairo_fill(c);

  // One label at the box's top right corner, where copies drawn from one
  // start point part: the string's number, as the trace's "# text N" gives
  // it, then the attributes that changed since the string before, each in
  // its mark's colour.
  const TextAttrs& a = n.attrs;
  const bool first = before == nullptr;
  std::vector<std::pair<Mark, std::string>> label = {{Mark::Start, std::to_string(n.number)}};
  if (first || a.cx != before->attrs.cx || a.cy != before->attrs.cy)
    label.emplace_back(Mark::TextBox, "box (" + decimal(a.cx) + "," + decimal(a.cy) + ")");
  if (first || a.shear_x != before->attrs.shear_x || a.shear_y != before->attrs.shear_y)
    label.emplace_back(Mark::Shear, "shear " + pair(a.shear_x, a.shear_y));
  if (first || a.angle_x != before->attrs.angle_x || a.angle_y != before->attrs.angle_y)
    label.emplace_back(Mark::Baseline, "angle " + pair(a.angle_x, a.angle_y));
  labels.write(at(TXTBOX_TOPRIGHT), label);
}

// The key to the colours, in the bottom-right corner of the client, where
// the programs leave room more often than at the top.
class Legend {
 public:
  Legend(Labels& labels, int width, int height) : labels_(labels) {
    double text = 0;
    for (const char* name : kNames) text = std::max(text, labels.advance(name));
    w_ = text + 36;
    h_ = kRow * kMarks + 8;
    x_ = width - w_ - 4;
    top_ = h_ + 4;
    fits_ = x_ >= 0 && height >= h_ + 8;
    if (fits_) labels.reserve(x_, top_ - h_, x_ + w_, top_);
  }

  void draw(cairo_t* c) {
    if (!fits_) return;
    cairo_rectangle(c, x_, top_ - h_, w_, h_);
    cairo_set_source_rgba(c, 1, 1, 1, 0.85);
    cairo_fill_preserve(c);
    cairo_set_source_rgba(c, 0.4, 0.4, 0.4, 0.9);
    cairo_set_line_width(c, 1);
    cairo_stroke(c);
    for (int i = 0; i < kMarks; ++i) {
      const double y = top_ - 4 - kRow * i - kRow / 2;
      use(c, Mark(i), 1);
      cairo_move_to(c, x_ + 5, y);
      cairo_line_to(c, x_ + 25, y);
      cairo_set_line_width(c, 2);
      cairo_stroke(c);
      labels_.draw(i, {x_ + 30, y - 3.5}, kNames[i]);
    }
  }

 private:
  static constexpr const char* kNames[kMarks] = {"start point, string number", "text box (char box)",
                                                 "advance: end point", "baseline direction (angle)",
                                                 "shear (shear point)"};
  static constexpr double kRow = 14;
  Labels& labels_;
  double x_ = 0, top_ = 0, w_ = 0, h_ = 0;
  bool fits_ = false;
};

}  // namespace

bool annotating() { return Runtime::get().use<Setting>().on; }

void note_text(PresSpace& ps, POINTL start, const char* text, long count, int number) {
  if (!annotating()) return;
  TextNote n;
  n.number = number;
  n.start = start;
  n.attrs = ps.text_attrs();
  if (!ps.text_box(text, count, n.box)) return;
  ps.notes.push_back(n);
}

void draw_notes(PresSpace& ps) {
  if (ps.notes.empty()) return;
  // Over everything the paint drew, clipped to the area being painted but
  // not to the program's clip path.
  ps.set_clip_paths({});
  cairo_t* c = ps.prepare_to_draw();
  cairo_new_path(c);
  cairo_set_line_width(c, 1);
  cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
  cairo_set_antialias(c, CAIRO_ANTIALIAS_DEFAULT);
  Labels labels(c, ps.device().width, ps.device().height);
  Legend legend(labels, ps.device().width, ps.device().height);
  for (size_t i = 0; i < ps.notes.size(); ++i) draw_note(c, ps.notes[i], i ? &ps.notes[i - 1] : nullptr, labels);
  legend.draw(c);
  ps.notes.clear();
}

}  // namespace tl::gpi
