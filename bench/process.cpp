/*
 * Measures child processes from start to end. paired_runs calls run for each command in turn; run
 * builds the child's environment and arguments, starts bench_spawn with them, waits, and reads the
 * time, peak memory and exit code from a result file beside the log. Every run replaces that
 * result file and the log, so runs whose logs share a directory must follow one another and never
 * overlap.
 */
#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

extern char** environ;

namespace bench_launch {

TempDir::TempDir(const std::string& stem) {
  std::string tmpl = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
  // mkdtemp replaces the X's inside tmpl itself, so path_ can be set only after it succeeds.
  if (!mkdtemp(tmpl.data())) throw std::system_error(errno, std::generic_category(), "mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  if (!keep_) fs::remove_all(path_, ec);
}

namespace {

bool measured_variable(const char* entry) {
  // These are prefixes. The ones ending in '=' match exactly one variable, while "TYPELAB_"
  // matches the whole family.
  static const char* const names[] = {
      "FONTCONFIG_FILE=", "FONTCONFIG_PATH=", "XDG_CACHE_HOME=", "DISPLAY=", "TYPELAB_"};
  for (const char* n : names)
    if (std::strncmp(entry, n, std::strlen(n)) == 0) return true;
  return false;
}

std::vector<std::string> child_environment(const Command& c, const fs::path& cache) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (!measured_variable(*e)) env.emplace_back(*e);
  // A fresh cache overrides the command's own XDG_CACHE_HOME, which is left out so that the name
  // does not appear twice.
  for (const auto& [k, v] : c.env)
    if (cache.empty() || k != "XDG_CACHE_HOME") env.push_back(k + "=" + v);
  if (!cache.empty()) env.push_back("XDG_CACHE_HOME=" + cache.string());
  return env;
}

// The pointers refer into strings, which must outlive them unchanged; the final null ends the list
// as posix_spawn requires.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

class FileActions {
 public:
  FileActions() { posix_spawn_file_actions_init(&fa_); }
  ~FileActions() { posix_spawn_file_actions_destroy(&fa_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &fa_; }

 private:
  posix_spawn_file_actions_t fa_;
};

}  // namespace

Run run(const Command& c, const fs::path& log) {
  // A cold cache: a directory that exists and is empty, gone afterwards.
  fs::path cache;
  if (!c.fresh_cache_under.empty()) {
    std::string tmpl = (c.fresh_cache_under / "cache-XXXXXX").string();
    if (mkdtemp(tmpl.data())) cache = tmpl;
  }
  std::vector<std::string> env = child_environment(c, cache);
  // bench_spawn times the command and reads its peak memory (see there).
  fs::path result = log.parent_path() / "spawn-result.txt";
  std::vector<std::string> args = {std::string(TYPELAB_BIN_DIR) + "/bench_spawn", result.string()};
  args.insert(args.end(), c.argv.begin(), c.argv.end());
  std::vector<char*> envp = pointers(env), argv = pointers(args);

  FileActions fa;
  posix_spawn_file_actions_addopen(fa.get(), 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(fa.get(), 1, c.stdout_path.empty() ? "/dev/null" : c.stdout_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(fa.get(), 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

  Run r;
  std::error_code ec;
  // Without this, a bench_spawn that died before writing would be credited with the previous run's
  // numbers.
  fs::remove(result, ec);
  pid_t pid = 0;
  // posix_spawn returns its error number instead of setting errno, hence strerror(err) below.
  int err = posix_spawn(&pid, argv[0], fa.get(), nullptr, argv.data(), envp.data());
  int status = 0;
  if (err == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    int code = -1;
    std::ifstream in(result);
    // ok needs all three values to be read and the code to be 0; a missing or cut-short file
    // leaves it false.
    if (in >> r.seconds >> r.max_rss_kb >> code) r.ok = code == 0;
  } else {
    std::ofstream(log) << argv[0] << ": " << std::strerror(err) << "\n";
  }
  if (!cache.empty()) fs::remove_all(cache, ec);
  return r;
}

std::vector<std::vector<Run>> paired_runs(const std::vector<Command>& cmds, int rounds, const fs::path& log) {
  for (const Command& c : cmds) run(c, log);
  std::vector<std::vector<Run>> out(size_t(rounds), std::vector<Run>(cmds.size()));
  for (int r = 0; r < rounds; ++r)
    for (size_t k = 0; k < cmds.size(); ++k) {
      // With three commands, round 0 runs 0, 1, 2 and round 1 runs 2, 1, 0. Results are stored by
      // command index, not by running order, so callers can pair them within a round.
      size_t i = r % 2 ? cmds.size() - 1 - k : k;
      out[size_t(r)][i] = run(cmds[i], log);
    }
  return out;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  // An even count averages the middle two: {1, 2, 4, 10} gives 3.
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::pair<int, int> png_size(const fs::path& file) {
  std::array<unsigned char, 24> h = {};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(h.data()), h.size())) return {0, 0};
  static const unsigned char sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (std::memcmp(h.data(), sig, 8) != 0 || std::memcmp(h.data() + 12, "IHDR", 4) != 0) return {0, 0};
  // PNG stores sizes with the high byte first: 00 00 07 80 is 1920. Width starts at byte 16 and
  // height at byte 20, after the signature, the chunk length and the IHDR tag.
  auto be32 = [&](size_t o) { return int(h[o]) << 24 | int(h[o + 1]) << 16 | int(h[o + 2]) << 8 | int(h[o + 3]); };
  return {be32(16), be32(20)};
}

}  // namespace bench_launch
