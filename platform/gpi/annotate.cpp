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
#include "gpi/ps.h"

namespace tl::gpi {
namespace {

// The setting, read once per process.
struct Setting {
  bool on = false;
  Setting() {
    const char* v = std::getenv("TYPELAB_ANNOTATE");
    const std::string s = v ? v : "";
    if (s != "" && s != "0" && s != "1") fatal("TYPELAB_ANNOTATE must be 1 (annotate) or 0, got '" + s + "'");
    on = s == "1";
  }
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
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string pair(long x, long y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; }

// Labels, written upright in pixels beside world points. Each one moves
// down, a line at a time, off the labels already placed, so labels of
// marks that coincide (copies drawn from one start point) stay readable.
class Labels {
 public:
  // Labels stay within a client of width by height pixels.
  Labels(cairo_t* c, int width, int height) : c_(c), width_(width), height_(height) {
    cairo_select_font_face(c_, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(c_, kSize);
  }

  // Writes parts of text, each in its mark's colour, one after another,
  // with the lower-left corner near world point p (offset dx, dy in
  // pixels, y down).
  void write(PointD p, const std::vector<std::pair<Mark, std::string>>& parts, double dx = 3, double dy = -3) {
    double x = p.x, y = p.y;
    cairo_user_to_device(c_, &x, &y);
    double width = 0;
    for (const auto& part : parts) width += advance(part.second + " ");
    Box b{x + dx, y + dy - kSize, x + dx + width + 2, y + dy + 2};
    const double left = std::min(0.0, width_ - b.right), down = std::max(0.0, -b.top);
    b = {b.left + left, b.top + down, b.right + left, b.bottom + down};
    for (int tries = 0; tries < 12 && overlaps(b); ++tries) {
      b.top += kSize + 1;
      b.bottom += kSize + 1;
    }
    placed_.push_back(b);
    cairo_save(c_);
    cairo_identity_matrix(c_);
    double at = b.left + 1;
    for (const auto& [m, text] : parts) {
      // A pale halo keeps the label readable over the picture.
      cairo_move_to(c_, at, b.bottom - 3);
      cairo_text_path(c_, text.c_str());
      cairo_set_source_rgba(c_, 1, 1, 1, 0.8);
      cairo_set_line_width(c_, 2.5);
      cairo_stroke(c_);
      use(c_, m, 1);
      cairo_move_to(c_, at, b.bottom - 3);
      cairo_show_text(c_, text.c_str());
      at += advance(text + " ");
    }
    cairo_restore(c_);
  }

  static constexpr double kSize = 10;

 private:
  struct Box {
    double left, top, right, bottom;
  };
  double advance(const std::string& text) const {
    cairo_text_extents_t e;
    cairo_text_extents(c_, text.c_str(), &e);
    return e.x_advance;
  }
  bool overlaps(const Box& b) const {
    for (const Box& o : placed_)
      if (b.left < o.right && o.left < b.right && b.top < o.bottom && o.top < b.bottom) return true;
    return false;
  }
  cairo_t* c_;
  double width_, height_;
  std::vector<Box> placed_;
};

// What a string's marks show, and whether its values differ from the
// string's before it (values are written where they change).
void draw_note(cairo_t* c, const TextNote& n, const TextNote* before, Labels& labels) {
  const PointD s{double(n.start.x), double(n.start.y)};
  auto at = [&](int i) { return PointD{s.x + n.box[i].x, s.y + n.box[i].y}; };

  // The text box: its four corners joined, round the box.
  use(c, Mark::TextBox);
  for (int i : {TXTBOX_TOPLEFT, TXTBOX_TOPRIGHT, TXTBOX_BOTTOMRIGHT, TXTBOX_BOTTOMLEFT}) {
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
  const font::TextTransform t(n.attrs);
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
  const font::TextAttrs& a = n.attrs;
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

// The key to the colours, in the top-right corner of the client.
void draw_legend(cairo_t* c, const cairo_rectangle_int_t& area) {
  static const char* const kNames[kMarks] = {"start point, string number", "text box (char box)", "advance: end point",
                                             "baseline direction (angle)", "shear (shear point)"};
  cairo_save(c);
  cairo_identity_matrix(c);
  cairo_select_font_face(c, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c, 10);
  double width = 0;
  for (const char* name : kNames) {
    cairo_text_extents_t e;
    cairo_text_extents(c, name, &e);
    width = std::max(width, e.x_advance);
  }
  const double row = 13, w = width + 34, h = row * kMarks + 8;
  const double x = area.x + area.width - w - 4, y = area.y + 4;
  if (x < area.x || area.height < h + 8) {
    cairo_restore(c);
    return;  // no room for it
  }
  cairo_rectangle(c, x, y, w, h);
  cairo_set_source_rgba(c, 1, 1, 1, 0.85);
  cairo_fill_preserve(c);
  cairo_set_source_rgba(c, 0.4, 0.4, 0.4, 0.9);
  cairo_set_line_width(c, 1);
  cairo_stroke(c);
  for (int i = 0; i < kMarks; ++i) {
    const double ly = y + 4 + row * i + row / 2;
    use(c, Mark(i), 1);
    cairo_move_to(c, x + 5, ly);
    cairo_line_to(c, x + 23, ly);
    cairo_set_line_width(c, 2);
    cairo_stroke(c);
    cairo_move_to(c, x + 28, ly + 3.5);
    cairo_show_text(c, kNames[i]);
  }
  cairo_restore(c);
}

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
  cairo_t* c = ps.cr();
  cairo_new_path(c);
  cairo_set_line_width(c, 1);
  cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
  cairo_set_antialias(c, CAIRO_ANTIALIAS_DEFAULT);
  Labels labels(c, ps.device().width, ps.device().height);
  for (size_t i = 0; i < ps.notes.size(); ++i) draw_note(c, ps.notes[i], i ? &ps.notes[i - 1] : nullptr, labels);
  draw_legend(c, {0, 0, ps.device().width, ps.device().height});
  ps.notes.clear();
}

}  // namespace tl::gpi
