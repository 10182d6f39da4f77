/*
 * Runs a program with its picture and call trace directed to files in a temporary directory, then
 * loads both into one result. The steps depend on the child having ended: a failed start or a
 * timeout returns early with the error text, an exit code of -1 and no image or trace.
 */
#include "support/render.h"

#include <cairo.h>

#include <fstream>

#include "core/cairo_ptr.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace testing_support {

Image load_png(const std::string& path) {
  Image img;
  tl::SurfacePtr s(cairo_image_surface_create_from_png(path.c_str()));
  // Cairo reports a missing or broken file through the surface's status, and the image then stays
  // 0 by 0.
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return img;
  cairo_surface_flush(s.get());
  img.width = cairo_image_surface_get_width(s.get());
  img.height = cairo_image_surface_get_height(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  const unsigned char* data = cairo_image_surface_get_data(s.get());
  img.pixels.resize(size_t(img.width) * size_t(img.height));
  for (int y = 0; y < img.height; ++y) {
    // Rows are stride bytes apart, which may be more than four times the width, so the row is
    // found in bytes before the cast.
    const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < img.width; ++x) img.pixels[size_t(y) * size_t(img.width) + size_t(x)] = row[x] & 0xFFFFFF;
  }
  return img;
}

Render render(const std::string& program, const std::string& size, int dpi, const Env& env) {
  Render r;
  TempDir dir;
  const std::string png = dir.file("out.png"), trace = dir.file("trace.txt");
  Env all = {{"TYPELAB_OUTPUT", png},
             {"TYPELAB_SIZE", size},
             {"TYPELAB_DPI", std::to_string(dpi)},
             {"TYPELAB_TRACE", trace},
             {"DISPLAY", std::nullopt}};
  // Applied last, so the caller's values override the defaults above, DISPLAY included.
  for (const auto& [k, v] : env) all[k] = v;

  Child child(program, environment(all), dir.file("stderr.txt"), Child::Streams::Stderr);
  if (!child.started()) {
    r.error = child.start_error();
    return r;
  }
  const std::optional<int> status = child.wait(std::chrono::minutes(2));
  r.error = child.output();
  if (!status) {
    // On this return the child's destructor kills the program, ahead of dir's, since child was
    // declared later.
    r.error += program + " did not end within two minutes";
    return r;
  }
  r.exit_code = exit_code(*status);

  std::vector<std::string> lines;
  std::ifstream t(trace);
  for (std::string line; std::getline(t, line);) lines.push_back(line);
  r.trace = Trace(std::move(lines));
  r.image = load_png(png);
  return r;
}

}  // namespace testing_support
