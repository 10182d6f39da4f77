// Drawing surfaces for tests and benchmarks that drive the graphics engine
// directly: an image surface painted the way the demo shell paints, and a
// presentation space that stays on one.
#pragma once

#include <cairo.h>

#include <cstdint>

#include "core/cairo_ptr.h"
#include "gpi/ps.h"

namespace testing_support {

using Paint = void (*)(HPS, SHORT, SHORT);

class Surface {
 public:
  Surface(int width, int height);
  int width() const { return width_; }
  int height() const { return height_; }
  cairo_surface_t* get() const { return surface_.get(); }

  // A fresh presentation space on the surface at `dpi`, erased, then
  // `client` at the surface's size (none: the erase alone).
  void paint(Paint client, int dpi = 96);
  // 0xRRGGBB at world point (x, y), origin lower-left.
  uint32_t pixel(int x, int y) const;

 private:
  int width_, height_;
  tl::SurfacePtr surface_;
};

class MemoryPS {
 public:
  explicit MemoryPS(int width = 400, int height = 300, int dpi_x = 96, int dpi_y = 96);
  ~MemoryPS();
  MemoryPS(const MemoryPS&) = delete;
  MemoryPS& operator=(const MemoryPS&) = delete;

  HPS hps() const { return hps_; }
  tl::gpi::PresSpace& ps() const { return *tl::gpi::lookup_ps(hps_); }
  cairo_surface_t* surface() const { return surface_.get(); }
  // Paints what the space holds back first (tl::gpi::flush_ps).
  uint32_t pixel(int x, int y) const;

 private:
  Surface surface_;
  HPS hps_ = NULLHANDLE;
};

}  // namespace testing_support
