// One paint of tlalign: the sample paragraph broken, measured and justified
// at the client's width, then drawn.
#include <benchmark/benchmark.h>

#include "support/surface.h"

void PaintClient_tlalign(HPS hps, SHORT cxClient, SHORT cyClient);

namespace {

void BM_Tlalign(benchmark::State& state) {
  testing_support::Surface s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) s.paint(PaintClient_tlalign);
}
BENCHMARK(BM_Tlalign)->Args({1920, 1080})->Args({800, 600})->Unit(benchmark::kMillisecond);

}  // namespace
