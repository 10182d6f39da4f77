// Paint times: one paint of a program's client area into an offscreen
// presentation space, beside the floor of erasing the same surface alone.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include "support/surface.h"

void PaintClient_tlheights(HPS hps, SHORT cxClient, SHORT cyClient);

namespace {

void BM_EraseOnly(benchmark::State& state) {
  testing_support::Surface s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) s.paint(nullptr);
}
BENCHMARK(BM_EraseOnly)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

void BM_Tlheights(benchmark::State& state) {
  testing_support::Surface s(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) s.paint(PaintClient_tlheights);
}
BENCHMARK(BM_Tlheights)->Args({1920, 1080})->Args({3840, 2160})->Unit(benchmark::kMillisecond);

}  // namespace
