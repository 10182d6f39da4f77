// A presentation space on an image surface, for tests that drive the
// graphics engine directly.
#pragma once

#include <cairo.h>

#include "gpi/ps.h"

namespace testing_support {

// Holds a surface and the space created on it for as long as the object lives; copying is barred
// because both copies would release the same two handles.
class MemoryPS {
 public:
  explicit MemoryPS(int width = 400, int height = 300, int dpi_x = 96, int dpi_y = 96)
      : surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {
    pm::gpi::Device dev;
    dev.dpi_x = dpi_x;
    dev.dpi_y = dpi_y;
    dev.width = width;
    dev.height = height;
    hps_ = pm::gpi::create_ps(surface_, height, dev, nullptr);
  }
  ~MemoryPS() {
    // The space goes first, since it was created on the surface.
    pm::gpi::destroy_ps(hps_);
    cairo_surface_destroy(surface_);
  }
  MemoryPS(const MemoryPS&) = delete;
  MemoryPS& operator=(const MemoryPS&) = delete;

  HPS hps() const { return hps_; }
  pm::gpi::PresSpace& ps() const { return *pm::gpi::lookup_ps(hps_); }
  cairo_surface_t* surface() const { return surface_; }
  // 0xRRGGBB at world point (x, y), origin lower-left.
  uint32_t pixel(int x, int y) const {
    // Drawing must reach memory before the bytes are read directly.
    cairo_surface_flush(surface_);
    int h = cairo_image_surface_get_height(surface_);
    // Rows are stored from the top: with height 300, y = 0 reads row 299. The point must lie on
    // the surface.
    const unsigned char* row = cairo_image_surface_get_data(surface_) +
                               size_t(h - 1 - y) * size_t(cairo_image_surface_get_stride(surface_));
    return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
  }

 private:
  cairo_surface_t* surface_;
  HPS hps_ = NULLHANDLE;
};

}  // namespace testing_support
