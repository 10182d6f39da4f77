/*
 * Passes the engine's paths and 0xRRGGBB colours to cairo; coordinates go through unchanged, so
 * the matrix set on the context decides where they land.
 */
#include "gpi/render.h"

namespace tl::gpi {

void set_path(cairo_t* cr, const Path& path) {
  // CairoPath only appends, so without this a path left on cr would be drawn too.
  cairo_new_path(cr);
  visit(path, CairoPath{cr});
}

cairo_fill_rule_t cairo_rule(FillRule rule) {
  return rule == FillRule::Winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
}

void set_source_rgb(cairo_t* cr, uint32_t rgb) {
  cairo_set_source_rgb(cr, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0);
}

void stroke_cosmetic(cairo_t* cr, const Path& path, uint32_t rgb, double width) {
  set_path(cr, path);
  set_source_rgb(cr, rgb);
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_SQUARE);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_stroke(cr);
}

}  // namespace tl::gpi
