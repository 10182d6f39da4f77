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
  char *wend = nullptr, *hend = nullptr;
  const long wl = std::strtol(argv[1], &wend, 10), hl = std::strtol(argv[2], &hend, 10);
  if (*wend != '\0' || *hend != '\0' || wl < 1 || hl < 1 || wl > 32767 || hl > 32767) {
    std::fprintf(stderr, "bench_png_floor: WIDTH and HEIGHT are whole numbers 1 to 32767\n");
    return 2;
  }
  const int w = int(wl), h = int(hl);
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
