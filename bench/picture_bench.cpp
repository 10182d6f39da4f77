// Writing the off-screen PNG: the library's writer (libpng at compression level 1,
// no row filters) beside cairo's own (zlib's default level, adaptive
// filters), on tlslant's picture, each with the size of its file, and the SVG and PDF writers on the same
// drawing recorded.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <filesystem>

#include "display/picture.h"
#include "gpi/spaces.h"
#include "paint_clients.h"
#include "support/surface.h"
#include "support/temp_dir.h"

namespace {

void BM_PngPlatform(benchmark::State& state) {
  testing_support::Surface s(int(state.range(0)), int(state.range(1)));
  s.paint(PaintClient_tlslant);
  testing_support::TempDir dir;
  const std::string path = dir.file("p.png");
  for (auto _ : state)
    if (!tl::display::write_png(s.get(), path).empty()) state.SkipWithError("write failed");
  state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_PngPlatform)->Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

void BM_PngCairo(benchmark::State& state) {
  testing_support::Surface s(int(state.range(0)), int(state.range(1)));
  s.paint(PaintClient_tlslant);
  testing_support::TempDir dir;
  const std::string path = dir.file("p.png");
  for (auto _ : state)
    if (cairo_surface_write_to_png(s.get(), path.c_str()) != CAIRO_STATUS_SUCCESS) state.SkipWithError("write failed");
  state.counters["bytes"] = double(std::filesystem::file_size(path));
}
BENCHMARK(BM_PngCairo)->Args({800, 600})->Args({1920, 1080})->Unit(benchmark::kMillisecond);

// The drawing recorded, as the offscreen driver records it for vector
// output, then replayed into the file.
void BM_Vector(benchmark::State& state) {
  const int w = 1920, h = 1080;
  cairo_rectangle_t extents{0, 0, w, h};
  tl::SurfacePtr rec(cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents));
  tl::gpi::Device dev;
  dev.width = w;
  dev.height = h;
  dev.vector = true;
  HPS hps = tl::gpi::create_ps(rec.get(), h, dev, nullptr);
  GpiErase(hps);
  PaintClient_tlslant(hps, w, h);
  tl::gpi::destroy_ps(hps);
  testing_support::TempDir dir;
  const auto format = state.range(0) ? tl::display::PictureFormat::Pdf : tl::display::PictureFormat::Svg;
  const std::string path = dir.file(state.range(0) ? "p.pdf" : "p.svg");
  for (auto _ : state)
    if (!tl::display::write_vector(rec.get(), w, h, 96, format, path).empty()) state.SkipWithError("write failed");
}
BENCHMARK(BM_Vector)->Arg(0)->Arg(1)->ArgName("pdf")->Unit(benchmark::kMillisecond);

}  // namespace
