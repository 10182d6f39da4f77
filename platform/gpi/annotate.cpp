#include "gpi/annotate.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/fatal.h"
#include "core/runtime.h"
#include "core/settings.h"
#include "gpi/labels.h"
#include "gpi/ps.h"
#include "gpi/render.h"
#include "stroke/stroke.h"

namespace tl::gpi {
namespace {

void use(cairo_t* c, Mark m, double alpha = kAnnotationAlpha) {
  const uint32_t rgb = kMarkRgb[int(m)];
  cairo_set_source_rgba(c, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

// Strokes the current path in mark m's colour over a halo of the opposite
// lightness (every mark colour is dark next to white), so that the mark
// reads on any ground: the blue text box on a blue ground, a line on ink.
void stroke_mark(cairo_t* c, Mark m, double width, double scale) {
  cairo_set_line_width(c, width + 2 * scale);
  cairo_set_source_rgba(c, 1, 1, 1, 0.75);
  cairo_stroke_preserve(c);
  cairo_set_line_width(c, width);
  use(c, m);
  cairo_stroke(c);
}

void fill_mark(cairo_t* c, Mark m, double scale) {
  cairo_set_line_width(c, 2 * scale);
  cairo_set_source_rgba(c, 1, 1, 1, 0.75);
  cairo_stroke_preserve(c);
  use(c, m);
  cairo_fill(c);
}

PointD unit(PointD v) {
  const double len = std::hypot(v.x, v.y);
  return len > 0 ? PointD{v.x / len, v.y / len} : PointD{1, 0};
}

// A line from `from` along direction d, length len, with an open head;
// returns the tip.
PointD arrow(cairo_t* c, PointD from, PointD d, double len, double scale) {
  const PointD tip{from.x + d.x * len, from.y + d.y * len};
  const double head = std::min(6.0 * scale, len / 3);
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

// The picture under the marks, as far as labels care: which pels are ink,
// that is not the ground (the picture's most common colour), counted over
// rectangles in constant time. Empty for a target that holds no pixels
// (SVG and PDF record), where every place counts as free.
class InkMap : public Ink {
 public:
  InkMap(cairo_surface_t* target, int height) : height_(height) {
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
    cairo_surface_flush(target);
    const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
    const int stride = cairo_image_surface_get_stride(target);
    const unsigned char* data = cairo_image_surface_get_data(target);
    if (!data || w <= 0 || h <= 0) return;
    auto pel = [&](int x, int y) {
      return *reinterpret_cast<const uint32_t*>(data + size_t(y) * stride + 4 * size_t(x)) & 0xFFFFFF;
    };
    std::unordered_map<uint32_t, size_t> seen;
    for (int y = 0; y < h; y += 3)
      for (int x = 0; x < w; x += 3) ++seen[pel(x, y)];
    uint32_t ground = 0xFFFFFF;
    size_t most = 0;
    for (const auto& [rgb, n] : seen)
      if (n > most) most = n, ground = rgb;
    w_ = w, h_ = h;
    sums_.assign(size_t(w + 1) * (h + 1), 0);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        sums_[size_t(y + 1) * (w + 1) + x + 1] = (pel(x, y) != ground) + sums_[size_t(y) * (w + 1) + x + 1] +
                                                 sums_[size_t(y + 1) * (w + 1) + x] - sums_[size_t(y) * (w + 1) + x];
  }

  long ink(const BoxD& world) const override {
    if (sums_.empty()) return 0;
    // World y up, a world point at a pel's centre.
    const int x0 = std::clamp(int(std::floor(world.x0 + 0.5)), 0, w_),
              x1 = std::clamp(int(std::ceil(world.x1 + 0.5)), 0, w_);
    const int y0 = std::clamp(int(std::floor(height_ - 0.5 - world.y1)), 0, h_);
    const int y1 = std::clamp(int(std::ceil(height_ - 0.5 - world.y0)), 0, h_);
    if (x0 >= x1 || y0 >= y1) return 0;
    auto at = [&](int x, int y) { return sums_[size_t(y) * (w_ + 1) + x]; };
    return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
  }

 private:
  int height_, w_ = 0, h_ = 0;
  std::vector<long> sums_;
};

// Labels, written upright beside world points in the default face with
// the library's own text engine (the same outlines a program's text has).
class Labels {
 public:
  Labels(cairo_t* c, int width, int height, double scale, const Ink& ink)
      : c_(c),
        scale_(scale),
        size_(11 * scale),
        reach_(std::max(8 * (size_ + 2 * scale), 0.45 * std::max(width, height))),
        placer_(width, height, ink, 2 * scale) {
    font::FaceRef d = font::Catalog::get().default_face();
    face_ = font::open_cached(d->file, d->index, d->symbol);
    attrs_.cx = attrs_.cy = size_;
  }

  // Writes parts of text, each in its mark's colour, one after another,
  // near world point p: off the ink where a free place is within reach,
  // with a leader line back to p when it moved.
  void write(PointD p, const std::vector<std::pair<Mark, std::string>>& parts) {
    if (!face_) return;
    double width = 0;
    for (const auto& part : parts) width += advance(part.second + " ");
    const double pad = 3 * scale_;
    const BoxD want{p.x + pad, p.y + pad, p.x + pad + width, p.y + pad + size_};
    const Placed at = placer_.place(want, p, reach_);
    if (at.moved) {
      const PointD to{std::clamp(p.x, at.box.x0, at.box.x1), std::clamp(p.y, at.box.y0, at.box.y1)};
      cairo_move_to(c_, p.x, p.y);
      cairo_line_to(c_, to.x, to.y);
      stroke_mark(c_, parts.front().first, 0.75 * scale_, scale_);
    }
    double x = at.box.x0;
    for (const auto& [m, text] : parts) {
      draw(int(m), {x, at.box.y0 + 2 * scale_}, text);
      x += advance(text + " ");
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
    cairo_set_line_width(c_, 2.5 * scale_);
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
  void reserve(const BoxD& b) { placer_.reserve(b); }

  double advance(const std::string& text) const {
    return face_ ? layout(*face_, attrs_, text.data(), int(text.size())).end : 0;
  }
  double size() const { return size_; }
  double scale() const { return scale_; }

  static constexpr int kNoMark = -1;

 private:
  cairo_t* c_;
  double scale_, size_;
  double reach_;  // how far from its mark a label may go to find a free place
  LabelPlacer placer_;
  std::shared_ptr<font::Face> face_;
  TextAttrs attrs_;
};

// Refusals noted before a mark, written under it in the refusal's colour.
void write_refusals(const std::vector<std::string>& refused, PointD at, Labels& labels) {
  for (const std::string& r : refused) labels.write(at, {{Mark::Refused, "refused " + r}});
}

void draw_points(cairo_t* c, const TextNote& n, const TextNote* before, Labels& labels);

// What a string's marks show: first its lines (box, arrows, gaps, missing
// characters), then, over the lines of every string, its points and label,
// so that a start point is never hidden under a later string's box.
// Values are written where they differ from the string's before it.
void draw_note(cairo_t* c, const TextNote& n, const TextNote* before, Labels& labels, bool points) {
  const double k = labels.scale();
  const PointD s{double(n.start.x), double(n.start.y)};
  auto at = [&](long i) { return PointD{s.x + n.box[i].x, s.y + n.box[i].y}; };
  if (points) {
    draw_points(c, n, before, labels);
    return;
  }
  // The text box: its four corners joined, round the box.
  for (long i : {TXTBOX_TOPLEFT, TXTBOX_TOPRIGHT, TXTBOX_BOTTOMRIGHT, TXTBOX_BOTTOMLEFT}) {
    const PointD p = at(i);
    if (i == TXTBOX_TOPLEFT)
      cairo_move_to(c, p.x, p.y);
    else
      cairo_line_to(c, p.x, p.y);
  }
  cairo_close_path(c);
  stroke_mark(c, Mark::TextBox, k, k);

  // The baseline direction and the shear, the direction of upright strokes,
  // both through the text geometry's own transform. The shear runs up the
  // box's left edge and its head stands out past the top corner.
  const TextTransform t(n.attrs);
  const double height = std::clamp(std::fabs(n.attrs.cy), 12.0 * k, 64.0 * k);
  arrow(c, s, unit(t.map(1, 0, 0)), 1.5 * height, k);
  stroke_mark(c, Mark::Baseline, k, k);
  const double up = std::hypot(double(n.box[TXTBOX_TOPLEFT].x), double(n.box[TXTBOX_TOPLEFT].y));
  arrow(c, s, unit(t.map(0, 1, 0)), std::max(up, 4.0 * k) + 10 * k, k);
  stroke_mark(c, Mark::Shear, k, k);

  // The extras, each gap they widen as a bar along the baseline.
  for (const Gap& g : n.gaps) {
    const PointD a = t.map(0, 0, g.from), b = t.map(0, 0, g.to);
    cairo_move_to(c, s.x + a.x, s.y + a.y);
    cairo_line_to(c, s.x + b.x, s.y + b.y);
  }
  if (!n.gaps.empty()) {
    cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
    stroke_mark(c, Mark::Extra, 3 * k, k);
  }

  // A character drawn without a glyph: a filled diamond over it, one each.
  for (PointD m : n.missing) {
    const double r = 3 * k;
    cairo_move_to(c, m.x, m.y + r);
    cairo_line_to(c, m.x + r, m.y);
    cairo_line_to(c, m.x, m.y - r);
    cairo_line_to(c, m.x - r, m.y);
    cairo_close_path(c);
    fill_mark(c, Mark::Missing, k);
  }
}

void draw_points(cairo_t* c, const TextNote& n, const TextNote* before, Labels& labels) {
  const double k = labels.scale();
  const PointD s{double(n.start.x), double(n.start.y)};
  auto at = [&](int i) { return PointD{s.x + n.box[i].x, s.y + n.box[i].y}; };

  // The start point as a cross.
  const double r = 4 * k;
  cairo_move_to(c, s.x - r, s.y);
  cairo_line_to(c, s.x + r, s.y);
  cairo_move_to(c, s.x, s.y - r);
  cairo_line_to(c, s.x, s.y + r);
  stroke_mark(c, Mark::Start, k, k);

  // The advance: a dot where the pen ends, the concatenation point.
  const PointD cp = at(TXTBOX_CONCAT);
  cairo_new_sub_path(c);
  cairo_arc(c, cp.x, cp.y, 2.5 * k, 0, 2 * M_PI);
  fill_mark(c, Mark::Advance, k);

  // One label at the box's top right corner, where copies drawn from one
  // start point part: the string's number, as the trace's "# text N" gives
  // it, then the attributes that changed since the string before, each in
  // its mark's colour.
  const TextAttrs& a = n.attrs;
  const bool first = before == nullptr;
  std::vector<std::pair<Mark, std::string>> label = {{Mark::Start, std::to_string(n.number)}};
  if (first || a.cx != before->attrs.cx || a.cy != before->attrs.cy)
    label.emplace_back(Mark::CharBox, "cbox (" + decimal(a.cx) + "," + decimal(a.cy) + ")");
  if (first || a.shear_x != before->attrs.shear_x || a.shear_y != before->attrs.shear_y)
    label.emplace_back(Mark::Shear, "shear " + pair(a.shear_x, a.shear_y));
  if (first || a.angle_x != before->attrs.angle_x || a.angle_y != before->attrs.angle_y)
    label.emplace_back(Mark::Baseline, "angle " + pair(a.angle_x, a.angle_y));
  if (!n.gaps.empty() && (first || a.extra != before->attrs.extra || a.break_extra != before->attrs.break_extra)) {
    std::string e;
    if (a.extra != 0) e = "extra " + decimal(a.extra);
    if (a.break_extra != 0) e += (e.empty() ? "" : " ") + std::string("break ") + decimal(a.break_extra);
    label.emplace_back(Mark::Extra, e);
  }
  if (!n.missing.empty()) label.emplace_back(Mark::Missing, std::to_string(n.missing.size()) + " missing");
  labels.write(at(TXTBOX_TOPRIGHT), label);
  write_refusals(n.refused, s, labels);
}

const char* end_name(stroke::LineEnd e) {
  return e == stroke::LineEnd::Round ? "round" : e == stroke::LineEnd::Square ? "square" : "flat";
}
const char* join_name(stroke::LineJoin j) {
  return j == stroke::LineJoin::Round ? "round" : j == stroke::LineJoin::Mitre ? "mitre" : "bevel";
}

// A stroked line: its ends ringed, its joins dotted, each named where the
// figure is short enough to tell them apart, and one label with the width.
void draw_line_note(cairo_t* c, const LineNote& n, Labels& labels) {
  const double k = labels.scale();
  // The figures' corner points and tips (curves count as one step).
  std::vector<std::vector<PointD>> figures;
  std::vector<bool> closed;
  for (const Segment& s : n.path.segments()) {
    switch (s.op) {
      case Segment::Op::Move: figures.push_back({s.p[0]}), closed.push_back(false); break;
      case Segment::Op::Line:
        if (!figures.empty()) figures.back().push_back(s.p[0]);
        break;
      case Segment::Op::Cubic:
        if (!figures.empty()) figures.back().push_back(s.p[2]);
        break;
      case Segment::Op::Close:
        if (!closed.empty()) closed.back() = true;
        break;
    }
  }
  size_t points = 0;
  for (const auto& f : figures) points += f.size();
  PointD anchor = figures.empty() || figures.front().empty() ? PointD{} : figures.front().front();
  const std::string width = n.cosmetic ? decimal(n.width) + " pel outline" : "width " + decimal(n.width);
  if (n.cosmetic || points > 24) {
    // Text outlines and long figures: the width alone, at the first point.
    labels.write(anchor,
                 {{Mark::Line, width + (n.cosmetic ? "" : std::string(" ") + n.end + " ends " + n.join + " joins")}});
  } else {
    const double r = std::max(4.0 * k, n.width / 2 + 2 * k);
    for (size_t f = 0; f < figures.size(); ++f) {
      const auto& pts = figures[f];
      if (pts.size() < 2) continue;
      if (!closed[f])
        for (PointD tip : {pts.front(), pts.back()}) {
          cairo_new_sub_path(c);
          cairo_arc(c, tip.x, tip.y, r, 0, 2 * M_PI);
          stroke_mark(c, Mark::Line, 1.5 * k, k);
          labels.write({tip.x + r, tip.y}, {{Mark::Line, n.end + " end"}});
        }
      const size_t first = closed[f] ? 0 : 1, last = closed[f] ? pts.size() : pts.size() - 1;
      for (size_t i = first; i < last; ++i) {
        cairo_new_sub_path(c);
        cairo_arc(c, pts[i].x, pts[i].y, 3 * k, 0, 2 * M_PI);
        fill_mark(c, Mark::Line, k);
        labels.write(pts[i], {{Mark::Line, n.join + " join"}});
      }
    }
    labels.write(anchor, {{Mark::Line, width}});
  }
  write_refusals(n.refused, anchor, labels);
}

// The key to the colours in use, in the bottom-right corner of the client,
// where the programs leave room more often than at the top.
class Legend {
 public:
  Legend(Labels& labels, int width, const std::vector<bool>& used) : labels_(labels), used_(used) {
    const double k = labels.scale();
    row_ = 14 * k;
    double text = 0;
    int rows = 0;
    for (int i = 0; i < kMarks; ++i)
      if (used_[i]) text = std::max(text, labels.advance(kNames[i])), ++rows;
    w_ = text + 36 * k;
    h_ = row_ * rows + 8 * k;
    x_ = width - w_ - 4 * k;
    top_ = h_ + 4 * k;
    fits_ = rows > 0 && x_ >= 0;
    if (fits_) labels.reserve({x_, top_ - h_, x_ + w_, top_});
  }

  void draw(cairo_t* c) {
    if (!fits_) return;
    const double k = labels_.scale();
    cairo_rectangle(c, x_, top_ - h_, w_, h_);
    cairo_set_source_rgba(c, 1, 1, 1, 0.85);
    cairo_fill_preserve(c);
    cairo_set_source_rgba(c, 0.4, 0.4, 0.4, 0.9);
    cairo_set_line_width(c, k);
    cairo_stroke(c);
    int row = 0;
    for (int i = 0; i < kMarks; ++i) {
      if (!used_[i]) continue;
      const double y = top_ - 4 * k - row_ * row++ - row_ / 2;
      use(c, Mark(i), 1);
      cairo_move_to(c, x_ + 5 * k, y);
      cairo_line_to(c, x_ + 25 * k, y);
      cairo_set_line_width(c, 2 * k);
      cairo_stroke(c);
      labels_.draw(i, {x_ + 30 * k, y - 3.5 * k}, kNames[i]);
    }
  }

 private:
  static constexpr const char* kNames[kMarks] = {
      "start point, string number", "text box (outline)",   "advance: end point",    "baseline direction (angle)",
      "shear (shear point)",        "character box (cbox)", "char and break extras", "line width, ends, joins",
      "character without a glyph",  "refused call"};
  Labels& labels_;
  const std::vector<bool>& used_;
  double row_ = 14, x_ = 0, top_ = 0, w_ = 0, h_ = 0;
  bool fits_ = false;
};

// The gaps the extras add to a string: the layout with and without them
// differ, glyph by glyph, by what was added after each.
std::vector<Gap> gaps(font::Face& face, const TextAttrs& a, const char* text, int count) {
  std::vector<Gap> out;
  if (a.extra == 0 && a.break_extra == 0) return out;
  TextAttrs bare = a;
  bare.extra = bare.break_extra = 0;
  const Layout with = layout(face, a, text, count), without = layout(face, bare, text, count);
  const std::vector<font::ShapedGlyph> shaped = face.shape(text, count);
  for (size_t i = 0; i < with.glyphs.size(); ++i) {
    const double next = i + 1 < with.glyphs.size() ? with.glyphs[i + 1].pen : with.end;
    const double bare_next = i + 1 < without.glyphs.size() ? without.glyphs[i + 1].pen : without.end;
    const double from = with.glyphs[i].pen + (bare_next - without.glyphs[i].pen);
    const unsigned c = i < shaped.size() ? shaped[i].cluster : 0;
    if (std::fabs(next - from) >= 0.5) out.push_back({from, next, c < unsigned(count) && text[c] == ' '});
  }
  return out;
}

}  // namespace

bool annotating() { return settings().annotate; }

std::vector<int> missing_characters(font::Face& face, const char* text, int count) {
  std::vector<int> out;
  if (count <= 0) return out;
  for (const font::ShapedGlyph& g : face.shape(text, count))
    if (g.id == 0 && g.cluster < unsigned(count)) out.push_back(int(g.cluster));
  return out;
}

void note_text(PresSpace& ps, POINTL start, const char* text, long count, int number) {
  if (!annotating()) return;
  TextNote n;
  n.number = number;
  n.start = start;
  n.attrs = ps.text_attrs();
  if (!ps.text_box(text, count, n.box)) return;
  if (font::Face* f = ps.face()) {
    n.gaps = gaps(*f, n.attrs, text, int(count));
    const std::vector<int> lacking = missing_characters(*f, text, int(count));
    if (!lacking.empty()) {
      const Layout l = layout(*f, n.attrs, text, int(count));
      const TextTransform t(n.attrs);
      const std::vector<font::ShapedGlyph> shaped = f->shape(text, int(count));
      for (size_t i = 0; i < shaped.size() && i < l.glyphs.size(); ++i) {
        if (shaped[i].id != 0) continue;
        // The middle of the glyph's advance, a third of the box up.
        const double mid = l.glyphs[i].pen + shaped[i].x_advance * n.attrs.cx / f->metrics().em / 2;
        const PointD p = t.map(0, n.attrs.cy / 3, mid);
        n.missing.push_back({start.x + p.x, start.y + p.y});
      }
    }
  }
  n.refused = std::move(ps.refusals);
  ps.refusals.clear();
  ps.notes.push_back(std::move(n));
}

void note_line(PresSpace& ps, const Path& path, const stroke::StrokeStyle& style, bool cosmetic) {
  if (!annotating()) return;
  LineNote n{path, style.width, end_name(style.end), join_name(style.join), cosmetic, std::move(ps.refusals)};
  ps.refusals.clear();
  ps.line_notes.push_back(std::move(n));
}

void note_refusal(PresSpace& ps, const std::string& call, const std::string& why) {
  if (annotating()) ps.refusals.push_back(call + ": " + why);
}

void draw_notes(PresSpace& ps) {
  if (ps.notes.empty() && ps.line_notes.empty() && ps.refusals.empty()) return;
  // Over everything the paint drew, clipped to the area being painted but
  // not to the program's clip path.
  ps.set_clip_paths({});
  cairo_t* c = ps.prepare_to_draw();
  cairo_new_path(c);
  cairo_set_line_cap(c, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(c, CAIRO_LINE_JOIN_MITER);
  cairo_set_antialias(c, CAIRO_ANTIALIAS_DEFAULT);
  const Device& d = ps.device();
  const InkMap ink(cairo_get_target(c), d.height);
  Labels labels(c, d.width, d.height, d.dpi_y / 96.0, ink);
  std::vector<bool> used(kMarks, false);
  for (const LineNote& n : ps.line_notes) {
    used[int(Mark::Line)] = true;
    used[int(Mark::Refused)] = used[int(Mark::Refused)] || !n.refused.empty();
  }
  used[int(Mark::Refused)] = used[int(Mark::Refused)] || !ps.refusals.empty();
  for (const TextNote& n : ps.notes) {
    for (int m = 0; m < kTextMarks; ++m) used[m] = true;
    used[int(Mark::Extra)] = used[int(Mark::Extra)] || !n.gaps.empty();
    used[int(Mark::Missing)] = used[int(Mark::Missing)] || !n.missing.empty();
    used[int(Mark::Refused)] = used[int(Mark::Refused)] || !n.refused.empty();
  }
  Legend legend(labels, d.width, used);
  for (const LineNote& n : ps.line_notes) draw_line_note(c, n, labels);
  for (bool points : {false, true})
    for (size_t i = 0; i < ps.notes.size(); ++i)
      draw_note(c, ps.notes[i], i ? &ps.notes[i - 1] : nullptr, labels, points);
  // Refusals no string or line followed: at the top left corner.
  write_refusals(ps.refusals, {0, d.height - 2 * labels.size()}, labels);
  legend.draw(c);
  ps.notes.clear();
  ps.line_notes.clear();
  ps.refusals.clear();
}

}  // namespace tl::gpi
