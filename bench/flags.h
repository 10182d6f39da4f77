// The bench driver's command line: its own flags, and the Google Benchmark
// flags it passes on, so that a mistyped one is refused with the nearest.
#pragma once

#include <string>

namespace bench_flags {

// Empty when `arg` is a Google Benchmark flag (or "--v=N"); otherwise the
// one line that refuses it, naming the nearest flag of either kind.
std::string refuse(const std::string& arg);

}  // namespace bench_flags
