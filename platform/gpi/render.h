// The cairo side of the engine's geometry: paths, fill rules and colours as
// cairo takes them.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "core/geometry.h"

namespace tl::gpi {

// Appends to cairo's current path (in cairo's user space): a sink for
// visit().
struct CairoPath {
  cairo_t* cr;
  void move_to(PointD p) const { cairo_move_to(cr, p.x, p.y); }
  void line_to(PointD p) const { cairo_line_to(cr, p.x, p.y); }
  void curve_to(PointD c1, PointD c2, PointD end) const { cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, end.x, end.y); }
  void close() const { cairo_close_path(cr); }
};

// Replaces cairo's current path with `path` (in cairo's user space).
void set_path(cairo_t* cr, const Path& path);
cairo_fill_rule_t cairo_rule(FillRule rule);
// Sets the source to 0xRRGGBB.
void set_source_rgb(cairo_t* cr, uint32_t rgb);
// Strokes `path` width pels wide in rgb, as cosmetic lines are drawn:
// square ends cover the end pels fully, round joins keep sharp corners of
// thick outlines from spiking.
void stroke_cosmetic(cairo_t* cr, const Path& path, uint32_t rgb, double width);

}  // namespace tl::gpi
