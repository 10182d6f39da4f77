// Paint times: one paint of each program's client area into an offscreen
// presentation space, beside the floor of erasing the same surface alone.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpi/glyphs.h"
#include "paints.h"
#include "support/surface.h"

namespace {

void BM_EraseOnly(benchmark::State& state) {
  testing_support::Surface s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) s.paint(nullptr);
}
BENCHMARK(BM_EraseOnly)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

// One paint of every program's client area, each at 1920x1080 and some at
// other sizes: the text-heavy tlheights and tlmask (2160 curves through its
// clip path) at 3840x2160, tlalign at 800x600. Named BM_Paint/NAME/W/H.
// The glyph masks are made in the first paint and drawn from the cache
// after; the counters show what the cache holds by the end of the run.
void BM_Paint(benchmark::State& state, testing_support::Paint paint) {
  testing_support::Surface s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) s.paint(paint);
  const tl::gpi::GlyphCache& cache = tl::gpi::GlyphCache::get();
  state.counters["masks"] = double(cache.masks_made());
  state.counters["cache_MB"] = double(cache.bytes()) / (1 << 20);
}

const struct {
  const char* name;
  int width, height;
} kOtherSizes[] = {{"tlheights", 3840, 2160}, {"tlmask", 3840, 2160}, {"tlalign", 800, 600}};

const bool registered = [] {
  for (const PaintClientEntry& p : bench_paints::all()) {
    auto* b = benchmark::RegisterBenchmark((std::string("BM_Paint/") + p.name).c_str(), BM_Paint, p.paint);
    b->Args({1920, 1080})->Unit(benchmark::kMillisecond);
    for (const auto& o : kOtherSizes)
      if (std::string(o.name) == p.name) b->Args({o.width, o.height});
  }
  return true;
}();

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

// Wide lines along paths that cross themselves at nearly every segment: a
// spiral of 300 and of 8191 points on a 64 by 64 client, and 10,000 points
// scattered over 800 by 600. Each is filled as it is (the floor: the same
// path's points, no wide line), stroked, modified and filled, and modified
// twice and filled. Named BM_CrossingLine/POINTS/WIDTH/SIDE/OP with OP 0
// fill, 1 stroke, 2 modify, 3 modify twice.
void BM_CrossingLine(benchmark::State& state) {
  const int n = int(state.range(0)), width = int(state.range(1)), w = int(state.range(2)), op = int(state.range(3));
  const int h = w == 64 ? 64 : 600;
  testing_support::MemoryPS ps(w, h);
  uint32_t seed = 1;
  std::vector<POINTL> pts;
  for (int i = 0; i < n; ++i) {
    if (w == 64) {
      const double r = 2 + 30.0 * i / n, a = i * 2.4;
      pts.push_back({LONG(32 + r * std::cos(a)), LONG(32 + r * std::sin(a))});
    } else {
      seed = seed * 1103515245 + 12345;
      const LONG x = LONG(seed >> 8) % w;
      seed = seed * 1103515245 + 12345;
      pts.push_back({x, LONG(seed >> 8) % h});
    }
  }
  GpiSetLineWidthGeom(ps.hps(), width);
  GpiSetLineJoin(ps.hps(), LINEJOIN_ROUND);
  for (auto _ : state) {
    GpiBeginPath(ps.hps(), 1);
    GpiMove(ps.hps(), pts.data());
    for (const POINTL& p : pts) GpiLine(ps.hps(), &p);
    GpiEndPath(ps.hps());
    if (op == 1) {
      GpiStrokePath(ps.hps(), 1, 0);
    } else {
      for (int m = 0; m < op - 1; ++m) GpiModifyPath(ps.hps(), 1, MPATH_STROKE);
      GpiFillPath(ps.hps(), 1, FPATH_WINDING);
    }
    ps.pixel(0, 0);  // whatever was held back is painted
  }
}
BENCHMARK(BM_CrossingLine)
    ->ArgsProduct({{300}, {20}, {64}, {0, 1, 2, 3}})
    ->ArgsProduct({{8191}, {1, 33}, {64}, {0, 1, 2, 3}})
    ->ArgsProduct({{10000}, {1, 40}, {800}, {0, 1, 2, 3}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
