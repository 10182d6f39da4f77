/*
 * Turns an argument the driver did not take itself into either a pass to Google Benchmark or a
 * one-line refusal. The name before "=" is looked up among the benchmark flags first; failing
 * that, it is compared with each known flag by edit distance to find a suggestion.
 */
#include "flags.h"

#include <algorithm>
#include <vector>

namespace bench_flags {

namespace {

const std::vector<std::string> kOwn = {"--quick",    "--rounds", "--only", "--table-only",
                                       "--no-table", "--keep",   "--help"};

// The Google Benchmark options passed on: bench/benchmark-flags.
const std::vector<std::string> kBenchmark = {
#include "benchmark_flags.inc"
};

// Edits from a to b, an adjacent swap counting as one.
size_t distance(const std::string& a, const std::string& b) {
  // d[i][j] holds the edits between the first i characters of a and the first j of b.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] != b[j - 1])});
      // A swap costs 1 on top of the prefixes before it, so "--onyl" is 1 from "--only", not 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

}  // namespace

std::string refuse(const std::string& arg) {
  const std::string name = arg.substr(0, arg.find('='));
  if (std::find(kBenchmark.begin(), kBenchmark.end(), name) != kBenchmark.end()) return "";
  std::string best;
  size_t best_d = std::string::npos;
  for (const auto* list : {&kOwn, &kBenchmark})
    for (const std::string& flag : *list) {
      size_t d = distance(name, flag);
      if (name.size() >= 5 && flag.rfind(name, 0) == 0) d = std::min<size_t>(d, 1);  // the start of a flag
      // Strictly less, so on a tie the earlier flag stays, and the driver's own come first.
      if (d < best_d) best_d = d, best = flag;
    }
  std::string line = "unknown option \"" + name + "\"";
  // Allows 2 edits for short names and a third of the length for longer ones: 4 for 12 characters.
  if (best_d <= std::max<size_t>(2, name.size() / 3)) line += "; did you mean " + best + "?";
  // An exact own name replaces the suggestion, which would only repeat it.
  if (std::find(kOwn.begin(), kOwn.end(), name) != kOwn.end()) line = name + " needs a value: " + name + "=VALUE";
  return line + " (./typelab bench --help lists the options)";
}

}  // namespace bench_flags
