// The floor of a launch to PNG: create an image surface, paint it white,
// write it, exit. The surface format and the writer are the ones pm's
// off-screen driver uses (RGB24, cairo_surface_write_to_png); when pm's
// writer changes, this one changes with it.
//   bench_png_floor WIDTH HEIGHT OUT.png
#include <cairo.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: bench_png_floor WIDTH HEIGHT OUT.png\n");
    return 2;
  }
  int w = std::atoi(argv[1]), h = std::atoi(argv[2]);
  std::unique_ptr<cairo_surface_t, SurfaceFree> surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  {
    std::unique_ptr<cairo_t, ContextFree> cr(cairo_create(surface.get()));
    cairo_set_source_rgb(cr.get(), 1, 1, 1);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(surface.get());
  if (cairo_surface_write_to_png(surface.get(), argv[3]) != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "bench_png_floor: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
