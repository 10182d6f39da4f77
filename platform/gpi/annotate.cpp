#include "gpi/annotate.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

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

PointD unit(PointD v) {
  const double len = std::hypot(v.x, v.y);
  return len > 0 ? PointD{v.x / len, v.y / len} : PointD{1, 0};
}

// A line from `from` along direction d, length len, with an open head.
void arrow(cairo_t* c, PointD from, PointD d, double len) {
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
}

void draw_note(cairo_t* c, const TextNote& n) {
  const PointD s{double(n.start.x), double(n.start.y)};
  auto at = [&](int i) { return PointD{s.x + n.box[i].x, s.y + n.box[i].y}; };

  // The text box: its four corners joined, round the box.
  for (int i : {TXTBOX_TOPLEFT, TXTBOX_TOPRIGHT, TXTBOX_BOTTOMRIGHT, TXTBOX_BOTTOMLEFT}) {
    const PointD p = at(i);
    if (i == TXTBOX_TOPLEFT)
      cairo_move_to(c, p.x, p.y);
    else
      cairo_line_to(c, p.x, p.y);
  }
  cairo_close_path(c);

  // The start point as a cross.
  const double r = 4;
  cairo_move_to(c, s.x - r, s.y);
  cairo_line_to(c, s.x + r, s.y);
  cairo_move_to(c, s.x, s.y - r);
  cairo_line_to(c, s.x, s.y + r);

  // The baseline direction and the shear, the direction of upright strokes,
  // both through the text geometry's own transform. The shear runs up the
  // box's left edge and its head stands out past the top corner.
  const font::TextTransform t(n.attrs);
  const double height = std::clamp(std::fabs(n.attrs.cy), 12.0, 64.0);
  arrow(c, s, unit(t.map(1, 0, 0)), 1.5 * height);
  const double up = std::hypot(double(n.box[TXTBOX_TOPLEFT].x), double(n.box[TXTBOX_TOPLEFT].y));
  arrow(c, s, unit(t.map(0, 1, 0)), std::max(up, 4.0) + 10);
  cairo_stroke(c);

  // The concatenation point as a dot.
  const PointD cp = at(TXTBOX_CONCAT);
  cairo_new_sub_path(c);
  cairo_arc(c, cp.x, cp.y, 2.5, 0, 2 * M_PI);
  cairo_fill(c);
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
  auto channel = [](int shift) { return ((kAnnotationRgb >> shift) & 0xFF) / 255.0; };
  cairo_set_source_rgba(c, channel(16), channel(8), channel(0), kAnnotationAlpha);
  cairo_set_line_width(c, 1);
  cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
  cairo_set_antialias(c, CAIRO_ANTIALIAS_DEFAULT);
  for (const TextNote& n : ps.notes) draw_note(c, n);
  ps.notes.clear();
}

}  // namespace tl::gpi
