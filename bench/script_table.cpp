// The script on a built tree against what it runs: `./typelab run NAME`
// against the program alone (both off-screen at 800x600 and 96 dpi),
// `./typelab replay` against typelab-replay alone, and `./typelab list`
// against /bin/true: what the script adds (its package check, its look at
// the build, starting what it runs).
#include <cstdio>
#include <sstream>

#include "tables.h"

namespace bench_launch {

std::string script_table(Workspace& ws, const Options& opt, int* failures) {
  const fs::path bin = TYPELAB_BIN_DIR, build = bin.parent_path();
  const fs::path& d = ws.dir();
  const std::string script = std::string(TYPELAB_SOURCE_DIR) + "/typelab";
  const std::vector<std::pair<std::string, std::string>> cache = {{"XDG_CACHE_HOME", ws.warm_cache().string()}};
  std::ostringstream out;
  out << "| command | alone ms | through ./typelab ms | ratio | target |\n|---|---|---|---|---|\n";
  // Each row: what is measured, the command alone and through the script.
  struct Row {
    std::string what;
    Command alone, script;
  };
  std::vector<Row> rows;
  for (const char* program : {"tlslant", "tlheights", "StrokeCap"}) {
    if (!opt.wanted(program)) continue;
    Command alone{program, {(bin / program).string()}, cache, {}, {}};
    alone.env.insert(
        alone.env.end(),
        {{"TYPELAB_OUTPUT", (d / "alone.png").string()}, {"TYPELAB_SIZE", "800x600"}, {"TYPELAB_DPI", "96"}});
    Command run{std::string("./typelab run ") + program,
                {script, "run", program, "--output", (d / "run.png").string(), "--size", "800x600", "--dpi", "96"},
                cache,
                {},
                {}};
    rows.push_back({std::string("run ") + program, alone, run});
  }
  if (opt.wanted("tlslant")) {
    // tlslant's committed trace, replayed off-screen.
    const std::string trace = std::string(TYPELAB_SOURCE_DIR) + "/docs/traces/tlslant.trace";
    Command alone{"typelab-replay",
                  {(build / "tools/typelab-replay").string(), trace, "--output", (d / "replay-alone.png").string()},
                  cache,
                  {},
                  {}};
    Command replay{
        "./typelab replay", {script, "replay", trace, "--output", (d / "replay.png").string()}, cache, {}, {}};
    rows.push_back({"replay tlslant.trace", alone, replay});
  }
  rows.push_back({"list against /bin/true",
                  {"/bin/true", {"/bin/true"}, {}, {}, {}},
                  {"./typelab list", {script, "list"}, {}, {}, {}}});
  for (Row& row : rows) {
    std::fprintf(stderr, "typelab_bench: ./typelab %s\n", row.what.c_str());
    row.script.env.emplace_back("TYPELAB_BUILD_DIR", build.string());
    const std::vector<Command> cmds = {row.alone, row.script};
    const auto rounds = paired_runs(cmds, std::max(opt.rounds, 5), ws.log());
    for (size_t i = 0; i < cmds.size(); ++i) {
      bool ok = true;
      for (const auto& r : rounds) ok = ok && r[i].ok;
      if (!ok) {
        std::fprintf(stderr, "typelab_bench: %s failed (its last words: %s)\n", cmds[i].label.c_str(),
                     ws.log().c_str());
        ++*failures;
      }
    }
    // A program or the replay through the script: at most 1.3 times alone.
    const bool list = row.what.rfind("list", 0) == 0;
    const double ratio = paired_ratio(rounds, 1, 0, seconds_of), target = 1.3;
    const bool over = !list && ratio > target;
    char line[200];
    (void)std::snprintf(line, sizeof line, "| %s | %.1f | %.1f | %s%.2f%s | %s |\n", row.what.c_str(),
                        median_of(rounds, 0, seconds_of) * 1e3, median_of(rounds, 1, seconds_of) * 1e3,
                        over ? "**" : "", ratio, over ? "**" : "", list ? "-" : "1.3");
    out << line;
  }
  return out.str();
}

}  // namespace bench_launch
