/*
 * Connects image surfaces to the graphics engine: a presentation space is created on the surface
 * for a single paint, or kept for the owner's lifetime. Pixels are read straight from image
 * memory, so pending drawing has to be flushed first.
 */
#include "support/surface.h"

namespace testing_support {

namespace {

HPS create_ps(cairo_surface_t* surface, int width, int height, int dpi_x, int dpi_y) {
  tl::gpi::Device dev;
  dev.dpi_x = dpi_x;
  dev.dpi_y = dpi_y;
  dev.width = width;
  dev.height = height;
  return tl::gpi::create_ps(surface, height, dev, nullptr);
}

}  // namespace

Surface::Surface(int width, int height)
    : width_(width), height_(height), surface_(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height)) {}

void Surface::paint(Paint client, int dpi) {
  HPS hps = create_ps(get(), width_, height_, dpi, dpi);
  GpiErase(hps);
  if (client) client(hps, SHORT(width_), SHORT(height_));
  tl::gpi::destroy_ps(hps);
  cairo_surface_flush(get());
}

uint32_t Surface::pixel(int x, int y) const {
  cairo_surface_flush(get());
  // Image rows run from the top, world y from the bottom: at height 300, y = 0 reads row 299.
  const unsigned char* row =
      cairo_image_surface_get_data(get()) + size_t(height_ - 1 - y) * size_t(cairo_image_surface_get_stride(get()));
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

MemoryPS::MemoryPS(int width, int height, int dpi_x, int dpi_y)
    : surface_(width, height), hps_(create_ps(surface_.get(), width, height, dpi_x, dpi_y)) {}

MemoryPS::~MemoryPS() { tl::gpi::destroy_ps(hps_); }

uint32_t MemoryPS::pixel(int x, int y) const {
  tl::gpi::flush_ps(hps_);
  return surface_.pixel(x, y);
}

}  // namespace testing_support
