/*
 * Lays strings out as placed glyphs and maps them to world coordinates, for outlines and text
 * boxes. layout_runs shapes the text and fixes each glyph's pen in world units, while glyph
 * offsets stay in font units. TextTransform then places outlines and box corners alike, so what is
 * drawn and what is measured agree. Both stages need the same TextAttrs, because the pens already
 * include its box width and extras.
 */
#include "gpi/text.h"

#include <algorithm>
#include <cmath>

namespace tl::gpi {

TextTransform::TextTransform(const TextAttrs& a) {
  double sy = double(a.shear_y);
  // Dividing by the magnitude leaves the sign to flip_ alone: shear (1, -2) gives 0.5 and -1, so a
  // point 10 up lands at (5, -10), along the shear vector.
  shear_ = sy != 0 ? double(a.shear_x) / std::fabs(sy) : 0;
  flip_ = sy < 0 ? -1 : 1;
  double len = std::hypot(double(a.angle_x), double(a.angle_y));
  cos_ = len > 0 ? double(a.angle_x) / len : 1;
  sin_ = len > 0 ? double(a.angle_y) / len : 0;
}

PointD TextTransform::map(double x, double y, double pen) const {
  // The pen joins after the shear and before the rotation, so advances follow the baseline
  // whatever the slant.
  double bx = x + y * shear_ + pen;
  double by = y * flip_;
  return {bx * cos_ - by * sin_, bx * sin_ + by * cos_};
}

double layout_runs(font::Face& face, const TextAttrs& a, const char* text, int count,
                   const std::function<void(const Layout&)>& use) {
  const double sx = a.cx / face.metrics().em;
  double pen = 0;
  Layout run;
  for (int from = 0; from < count; from += kRunChars) {
    const int n = std::min(kRunChars, count - from);
    const char* part = text + from;
    // The next character is shaped too, for its kerning with the last of
    // the run, and left out.
    std::vector<font::ShapedGlyph> shaped = face.shape(part, from + n < count ? n + 1 : n);
    while (!shaped.empty() && shaped.back().cluster >= unsigned(n)) shaped.pop_back();
    // One Layout is reused for all runs, so `use` must copy what it keeps.
    run.glyphs.clear();
    run.glyphs.reserve(shaped.size());
    for (size_t i = 0; i < shaped.size(); ++i) {
      const font::ShapedGlyph& g = shaped[i];
      run.glyphs.push_back({g.id, pen, double(g.x_offset), double(g.y_offset)});
      pen += g.x_advance * sx;
      // After the last glyph of a character group, the extras of its characters.
      unsigned next = i + 1 < shaped.size() ? shaped[i + 1].cluster : unsigned(n);
      // A ligature over two characters gets the extras of both; of several glyphs sharing a
      // cluster only the last adds them, as next equals g.cluster for the others.
      for (unsigned c = g.cluster; c < next && c < unsigned(n); ++c) {
        pen += a.extra;
        if (part[c] == ' ') pen += a.break_extra;
      }
    }
    run.end = pen;
    use(run);
  }
  return pen;
}

Layout layout(font::Face& face, const TextAttrs& a, const char* text, int count) {
  Layout l;
  l.end = layout_runs(face, a, text, count, [&l](const Layout& run) {
    l.glyphs.insert(l.glyphs.end(), run.glyphs.begin(), run.glyphs.end());
  });
  return l;
}

GlyphMatrix glyph_matrix(const font::Face& face, const TextAttrs& a) {
  const double em = face.metrics().em;
  TextTransform t(a);
  // With a zero pen the map is linear, so the images of one font unit along each axis are the
  // matrix's columns.
  PointD u = t.map(a.cx / em, 0, 0), v = t.map(0, a.cy / em, 0);
  return {u.x, u.y, v.x, v.y};
}

BoxD GlyphMatrix::map(const BoxD& area, PointD by) const {
  BoxD out;
  if (area.empty()) return out;
  for (PointD c :
       {PointD{area.x0, area.y0}, PointD{area.x1, area.y0}, PointD{area.x0, area.y1}, PointD{area.x1, area.y1}}) {
    PointD p = apply(c);
    out.add({p.x + by.x, p.y + by.y});
  }
  return out;
}

PointD glyph_origin(const font::Face& face, const TextAttrs& a, const PlacedGlyph& g, PointD start) {
  const double em = face.metrics().em;
  PointD w = TextTransform(a).map(g.ox * a.cx / em, g.oy * a.cy / em, g.pen);
  return {start.x + w.x, start.y + w.y};
}

BoxD glyph_bounds(font::Face& face, unsigned glyph) { return bounds(face.outline(glyph)); }

void append_outline(font::Face& face, const TextAttrs& a, const Layout& l, PointD start, Path* out,
                    const BoxD* within) {
  const double em = face.metrics().em;
  const double sx = a.cx / em, sy = a.cy / em;
  TextTransform t(a);
  const GlyphMatrix m = glyph_matrix(face, a);
  for (const PlacedGlyph& g : l.glyphs) {
    // Curves stay within their control points' bounds, so this test may keep a glyph that misses
    // the area but never drops one that touches it.
    if (within && !m.map(glyph_bounds(face, g.id), glyph_origin(face, a, g, start)).meets(*within)) continue;
    auto place = [&](PointD p) {
      PointD w = t.map((p.x + g.ox) * sx, (p.y + g.oy) * sy, g.pen);
      return PointD{start.x + w.x, start.y + w.y};
    };
    visit(face.outline(g.id), Mapped(place, *out));
  }
}

void text_box(const TextAttrs& a, const Layout& l, long ascender, long descender, BoxPoint out[5]) {
  TextTransform t(a);
  // A negative box height turns the glyphs over; the box follows them.
  double top = a.cy < 0 ? -double(ascender) : double(ascender);
  // For ascender 15 and descender 4, a negative height gives top -15 and bottom 4.
  double bottom = a.cy < 0 ? double(descender) : -double(descender);
  auto put = [&](int i, double pen, double y) {
    PointD p = t.map(0, y, pen);
    out[i] = {std::lround(p.x), std::lround(p.y)};
  };
  put(0, 0, top);
  put(1, 0, bottom);
  put(2, l.end, top);
  put(3, l.end, bottom);
  put(4, l.end, 0);
}

}  // namespace tl::gpi
