// One paint of each path, area and wide-line demo at 1920x1080, and tlmask
// at 3840x2160, where it draws 2160 curves through its clip path.
#include <benchmark/benchmark.h>

#include "figures.h"
#include "support/surface.h"

void PaintClient_tlslab(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlmask(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlfall(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlumbra(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlbroad(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlhatch(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlrule(HPS hps, SHORT cxClient, SHORT cyClient);

namespace {

void StrokeCap(HPS hps, SHORT cx, SHORT cy) { PaintFigures(hps, (USHORT)cx, (USHORT)cy); }

// The surface is made before the loop, so its allocation is not timed. No paint comes before the
// loop either, so the first iteration includes any work done only once.
void BM_Paths(benchmark::State& state, testing_support::Paint paint) {
  testing_support::Surface s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) s.paint(paint);
}

// The macro ends without a semicolon so that a use can chain further sizes: tlmask adds
// Args({3840, 2160}) and is timed at both sizes, while the others run at 1920x1080 alone.
#define PATHS_BENCH(name, paint) \
  BENCHMARK_CAPTURE(BM_Paths, name, paint)->Args({1920, 1080})->Unit(benchmark::kMillisecond)

PATHS_BENCH(tlslab, PaintClient_tlslab);
PATHS_BENCH(tlmask, PaintClient_tlmask)->Args({3840, 2160});
PATHS_BENCH(tlfall, PaintClient_tlfall);
PATHS_BENCH(tlumbra, PaintClient_tlumbra);
PATHS_BENCH(tlbroad, PaintClient_tlbroad);
PATHS_BENCH(tlhatch, PaintClient_tlhatch);
PATHS_BENCH(tlrule, PaintClient_tlrule);
PATHS_BENCH(StrokeCap, StrokeCap);

}  // namespace
