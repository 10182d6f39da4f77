// A client-sized surface painted the way the demo shell paints: a fresh
// presentation space, erased, then the program's paint routine.
#pragma once

#include <cairo.h>

#include "gpi/ps.h"
#include "pm/pm.h"

namespace bench_support {

using Paint = void (*)(HPS, SHORT, SHORT);

class Surface {
 public:
  Surface(int width, int height)
      : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {}
  ~Surface() { cairo_surface_destroy(surface_); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;

  void paint(Paint paint) {
    pm::gpi::Device dev;
    dev.width = width_;
    dev.height = height_;
    HPS hps = pm::gpi::create_ps(surface_, height_, dev, nullptr);
    GpiErase(hps);
    if (paint) paint(hps, SHORT(width_), SHORT(height_));
    pm::gpi::destroy_ps(hps);
    cairo_surface_flush(surface_);
  }

 private:
  int width_, height_;
  cairo_surface_t* surface_;
};

}  // namespace bench_support
