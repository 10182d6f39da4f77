// The tables of presentation spaces and their devices: what the window
// services need to give a window's back buffer a space and take it away.
// The space itself (gpi/ps.h) stays out of sight of the window code.
#pragma once

#include <cairo.h>

#include "typelab/typelab.h"

namespace tl::gpi {

struct Device {
  int dpi_x = 96, dpi_y = 96;
  int width = 0, height = 0;
  // The target records for vector output (SVG, PDF): text must stay glyph
  // outlines filled as paths, never rasterised glyphs.
  bool vector = false;
};

// A space drawing on `target`, height pixels high, with its device. clip:
// the area output is limited to, in pixels (null: the whole target).
HPS create_ps(cairo_surface_t* target, int height, const Device& dev, const cairo_region_t* clip);
// Paints what the space holds back to draw together (lines in one colour,
// drawing under a clip path): at the end of a paint, before the target's
// pels are shown or read. destroy_ps does it too, before the space goes.
void flush_ps(HPS hps);
void destroy_ps(HPS hps);
const Device* lookup_device(HDC hdc);

}  // namespace tl::gpi
