// The floor of a launch to PNG: create an image surface, paint it white,
// write it, exit. The surface format and the writer are the library's off-screen
// driver's own (RGB24, display/picture.cpp compiled in), so the floor
// follows the writer when it changes.
//   bench_png_floor WIDTH HEIGHT OUT.png
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/cairo_ptr.h"
#include "display/picture.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_png_floor WIDTH HEIGHT OUT.png\n");
    return 2;
  }
  int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
  tl::SurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  {
    tl::CairoPtr cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
  }
  std::string error = tl::display::write_png(surface.get(), argv[3]);
  if (!error.empty()) {
    std::fprintf(stderr, "bench_png_floor: cannot write %s: %s\n", argv[3], error.c_str());
    return 1;
  }
  return 0;
}
