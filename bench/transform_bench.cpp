// One paint of each character transform demo (shear, rotation, reflection,
// stretch) at 1920x1080, to set beside the erase-only floor.
#include <benchmark/benchmark.h>

#include "support/surface.h"

// The painters share one signature because each is handed to BM_Transform as a
// testing_support::Paint, so a new one has to fit that type too.
void PaintClient_tlslant(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlturn(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlturn2(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlmirror(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlmirror2(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlpull1(HPS hps, SHORT cxClient, SHORT cyClient);
void PaintClient_tlpull2(HPS hps, SHORT cxClient, SHORT cyClient);

namespace {

// The surface is built before the timed loop, so its cost stays out of the result, and every
// iteration paints onto that same surface.
void BM_Transform(benchmark::State& state, testing_support::Paint paint) {
  testing_support::Surface s(1920, 1080);
  for (auto _ : state) s.paint(paint);
}
// The second argument only labels the row, here BM_Transform/tlslant, while the third is the
// function passed as paint; nothing checks that the two agree.
BENCHMARK_CAPTURE(BM_Transform, tlslant, PaintClient_tlslant)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, tlturn, PaintClient_tlturn)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, tlturn2, PaintClient_tlturn2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, tlmirror, PaintClient_tlmirror)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, tlmirror2, PaintClient_tlmirror2)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, tlpull1, PaintClient_tlpull1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Transform, tlpull2, PaintClient_tlpull2)->Unit(benchmark::kMillisecond);

}  // namespace
