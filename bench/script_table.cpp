// `./typelab run NAME` on a built tree against the program alone: what the
// script adds around a run (its package check, its look at the build,
// starting the program). Both paint off-screen at 800x600 and 96 dpi.
#include <cstdio>
#include <sstream>

#include "tables.h"

namespace bench_launch {

std::string script_table(Workspace& ws, const Options& opt, int* failures) {
  const fs::path bin = TYPELAB_BIN_DIR, d = ws.dir();
  const std::string script = std::string(TYPELAB_SOURCE_DIR) + "/typelab";
  const std::vector<std::pair<std::string, std::string>> cache = {{"XDG_CACHE_HOME", ws.warm_cache().string()}};
  std::ostringstream out;
  out << "| program | alone ms | ./typelab run ms | run vs alone |\n|---|---|---|---|\n";
  bool any = false;
  for (const char* program : {"tlslant", "tlheights", "StrokeCap"}) {
    if (!opt.wanted(program)) continue;
    any = true;
    std::fprintf(stderr, "typelab_bench: ./typelab run %s\n", program);
    Command alone{program, {(bin / program).string()}, cache, {}, {}};
    alone.env.insert(
        alone.env.end(),
        {{"TYPELAB_OUTPUT", (d / "alone.png").string()}, {"TYPELAB_SIZE", "800x600"}, {"TYPELAB_DPI", "96"}});
    Command run{std::string("./typelab run ") + program,
                {script, "run", program, "--output", (d / "run.png").string(), "--size", "800x600", "--dpi", "96"},
                cache,
                {},
                {}};
    run.env.emplace_back("TYPELAB_BUILD_DIR", bin.parent_path().string());
    const std::vector<Command> cmds = {alone, run};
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
    const double ratio = paired_ratio(rounds, 1, 0, seconds_of);
    const double target = 1.3;
    char line[160];
    std::snprintf(line, sizeof line, "| %s | %.0f | %.0f | %s%.2f%s |\n", program,
                  median_of(rounds, 0, seconds_of) * 1e3, median_of(rounds, 1, seconds_of) * 1e3,
                  ratio > target ? "**" : "", ratio, ratio > target ? "**" : "");
    out << line;
  }
  return any ? out.str() : "";
}

}  // namespace bench_launch
