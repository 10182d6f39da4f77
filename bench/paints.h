// Every paint routine the benchmarks time: each demo's PaintClient and
// StrokeCap's figures, by name.
#pragma once

#include <vector>

#include "paint_clients.h"

namespace bench_paints {

// The demos in the order of demos/, then StrokeCap.
const std::vector<PaintClientEntry>& all();

}  // namespace bench_paints
