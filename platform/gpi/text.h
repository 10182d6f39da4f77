// Text geometry: one rule for drawing, paths and measuring. A glyph point
// (u, v) in font units is scaled by the character box, sheared, moved along
// the baseline to its pen position, rotated by the character angle and
// translated to the start point.
#pragma once

#include <functional>
#include <vector>

#include "core/geometry.h"
#include "font/face.h"

namespace tl::gpi {

struct TextAttrs {
  double cx = 0, cy = 0;          // character box, world units; negative reflects
  long shear_x = 0, shear_y = 1;  // upright strokes run along (shear_x, shear_y)
  long angle_x = 1, angle_y = 0;  // baseline direction
  double extra = 0;               // added after every character
  double break_extra = 0;         // added after every blank
};

// Maps a point of the scaled glyph space, pen offset included, to world
// offsets from the start point.
class TextTransform {
 public:
  explicit TextTransform(const TextAttrs& a);
  // (px, y): px along the baseline (pen plus sheared x), y above it.
  PointD map(double x, double y, double pen) const;

 private:
  double shear_;  // shear_x / |shear_y|
  double flip_;   // sign of shear_y
  double cos_, sin_;
};

struct PlacedGlyph {
  unsigned id = 0;
  double pen = 0;         // pen position along the baseline, world units
  double ox = 0, oy = 0;  // glyph offset, font units
};

struct Layout {
  std::vector<PlacedGlyph> glyphs;
  double end = 0;  // where the pen ends, along the baseline
};

// Text is laid out in runs of at most this many characters, each shaped
// with the character after it so that the kerning across the cut is kept:
// the memory drawing or measuring a string takes stays bounded however
// long it is.
constexpr int kRunChars = 4096;

// Lays the text out run by run, handing each run's glyphs (their pens
// counted from the start of the string) to `use`; returns where the pen
// ends.
double layout_runs(font::Face& face, const TextAttrs& a, const char* text, int count,
                   const std::function<void(const Layout&)>& use);

// The whole string's layout at once.
Layout layout(font::Face& face, const TextAttrs& a, const char* text, int count);

// The linear part of placing a glyph: a point (u, v) of its outline in font
// units lies at (xx*u + xy*v, yx*u + yy*v) from the glyph's origin.
struct GlyphMatrix {
  double xx = 1, yx = 0, xy = 0, yy = 1;
  PointD apply(PointD p) const { return {xx * p.x + xy * p.y, yx * p.x + yy * p.y}; }
  // The bounds of `area` mapped by the matrix and moved by `by`.
  BoxD map(const BoxD& area, PointD by) const;
};
GlyphMatrix glyph_matrix(const font::Face& face, const TextAttrs& a);
// Where a laid-out glyph's origin lies in the world, for text from `start`.
PointD glyph_origin(const font::Face& face, const TextAttrs& a, const PlacedGlyph& g, PointD start);
// The bounds of a glyph's outline (its control points), font units; empty
// for a glyph without one.
BoxD glyph_bounds(font::Face& face, unsigned glyph);

// Appends the glyph outlines of a laid-out string starting at `start`. With
// `within`, a glyph whose outline lies wholly outside that world area is
// left out (its advance still counts).
void append_outline(font::Face& face, const TextAttrs& a, const Layout& l, PointD start, Path* out,
                    const BoxD* within = nullptr);

// The five text box points relative to the start: top left, bottom left,
// top right, bottom right, concatenation point. ascender and descender are
// the metrics' lMaxAscender and lMaxDescender at this box.
struct BoxPoint {
  long x, y;
};
void text_box(const TextAttrs& a, const Layout& l, long ascender, long descender, BoxPoint out[5]);

}  // namespace tl::gpi
