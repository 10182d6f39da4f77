// Whole-process measurements for the launch tables: a command run in an
// environment of its own through bench_spawn (posix_spawn, wait4 for its
// peak memory, the steady clock for its wall time); and the small pieces
// around it (temporary directories, medians, PNG sizes).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace bench_launch {

namespace fs = std::filesystem;

// A directory made under the system's temporary directory and removed,
// with everything in it, when the owner goes.
class TempDir {
 public:
  explicit TempDir(const std::string& stem);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const fs::path& path() const { return path_; }
  void keep() { keep_ = true; }  // leave it behind, to be looked at

 private:
  bool keep_ = false;
  fs::path path_;
};

struct Command {
  std::string label;
  std::vector<std::string> argv;  // argv[0] is looked up on PATH when it has no slash
  // Set in the child on top of this process's environment, from which the
  // variables the commands are measured under (FONTCONFIG_FILE,
  // XDG_CACHE_HOME, TYPELAB_*, DISPLAY) are first removed.
  std::vector<std::pair<std::string, std::string>> env;
  // Each run gets a new, empty XDG_CACHE_HOME under this directory (a cold
  // cache); empty: the env above decides.
  fs::path fresh_cache_under;
  std::string stdout_path;  // empty: /dev/null
};

struct Run {
  double seconds = 0;  // from before the spawn to after the wait
  long max_rss_kb = 0;
  bool ok = false;  // exited with code 0
};

// Runs the command to its end. On failure its standard error is kept in
// `log` (the file is overwritten by every run).
Run run(const Command& c, const fs::path& log);

// rounds[r][i]: command i's run in round r. One unmeasured warm-up run of
// each command first; then the commands alternate, their order reversed
// every other round so that a drifting machine weighs on all alike.
std::vector<std::vector<Run>> paired_runs(const std::vector<Command>& cmds, int rounds, const fs::path& log);

double median(std::vector<double> v);

// Median over the rounds of run a's value over run b's, each pair from one
// round. get picks the value (seconds or peak memory).
template <class Get>
double paired_ratio(const std::vector<std::vector<Run>>& rounds, size_t a, size_t b, Get get) {
  std::vector<double> r;
  for (const auto& round : rounds)
    if (get(round[b]) > 0) r.push_back(double(get(round[a])) / double(get(round[b])));
  return median(r);
}

inline double seconds_of(const Run& r) { return r.seconds; }
inline double rss_of(const Run& r) { return double(r.max_rss_kb); }

// Median of one command's values over the rounds.
template <class Get>
double median_of(const std::vector<std::vector<Run>>& rounds, size_t i, Get get) {
  std::vector<double> v;
  for (const auto& round : rounds) v.push_back(double(get(round[i])));
  return median(v);
}

// Width and height from a PNG's header; {0, 0} when the file is no PNG.
std::pair<int, int> png_size(const fs::path& file);

}  // namespace bench_launch
