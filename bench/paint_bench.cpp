// Paint times: one paint of a program's client area into an offscreen
// presentation space, beside the floor of erasing the same surface alone.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>

#include "gpi/glyphs.h"
#include "support/surface.h"

void PaintClient_tlheights(HPS hps, SHORT cxClient, SHORT cyClient);

namespace {

void BM_EraseOnly(benchmark::State& state) {
  testing_support::Surface s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) s.paint(nullptr);
}
BENCHMARK(BM_EraseOnly)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// Repaints: the glyph masks are made in the first paint and drawn from the
// cache after; the counters show what the cache holds.
void BM_Tlheights(benchmark::State& state) {
  testing_support::Surface s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) s.paint(PaintClient_tlheights);
  const tl::gpi::GlyphCache& cache = tl::gpi::GlyphCache::get();
  state.counters["masks"] = double(cache.masks_made());
  state.counters["cache_MB"] = double(cache.bytes()) / (1 << 20);
}
BENCHMARK(BM_Tlheights)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// A million characters on a 64 by 64 client: shaped and advanced, but only
// the glyphs in sight are outlined and drawn.
void BM_MillionCharacters(benchmark::State& state) {
  std::string text;
  while (text.size() < 1000000) text += "Hello, world! ";
  testing_support::MemoryPS ps(64, 64);
  const bool as_path = state.range(0) != 0;
  for (auto _ : state) {
    POINTL at{2, 30};
    if (as_path) GpiBeginPath(ps.hps(), 1);
    GpiCharStringAt(ps.hps(), &at, LONG(text.size()), text.data());
    if (as_path) {
      GpiEndPath(ps.hps());
      GpiFillPath(ps.hps(), 1, FPATH_WINDING);
    }
  }
  state.SetLabel(as_path ? "path" : "drawn");
}
BENCHMARK(BM_MillionCharacters)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
