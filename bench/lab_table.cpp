// The learner's tools over a committed trace, each against the replay it
// is built on: --steps per step against one whole replay, typelab-compare
// of a trace with itself against two replays, and --pel against --steps,
// whose pictures it reads. In the pictures' faces (docs/pictures/fonts.conf),
// at the trace's own 800x600 and 96 dpi.
#include <cstdio>
#include <sstream>

#include "tables.h"

namespace bench_launch {

std::string lab_table(Workspace& ws, const Options& opt, int* failures) {
  const fs::path tools = fs::path(TYPELAB_BIN_DIR).parent_path() / "tools";
  const fs::path& d = ws.dir();
  const std::string source = TYPELAB_SOURCE_DIR, replay = (tools / "typelab-replay").string(),
                    compare = (tools / "typelab-compare").string();
  const std::vector<std::pair<std::string, std::string>> env = {
      {"FONTCONFIG_FILE", source + "/docs/pictures/fonts.conf"}, {"XDG_CACHE_HOME", ws.warm_cache().string()}};
  std::ostringstream out;
  out << "| trace | steps | replay ms | one step ms | step vs replay | compare ms | compare vs two replays | "
         "--pel vs --steps |\n|---|---|---|---|---|---|---|---|\n";
  bool any = false;
  for (const char* program : {"tlslant", "TypeRoll", "tlmask"}) {
    if (!opt.wanted(program)) continue;
    any = true;
    std::fprintf(stderr, "typelab_bench: the lab's tools over %s's trace\n", program);
    const std::string trace = source + "/docs/traces/" + program + ".trace", steps = (d / "lab-steps").string();
    const std::string one = (d / "lab-a.png").string(), other = (d / "lab-b.png").string();
    const std::vector<Command> cmds = {
        {"replay", {replay, trace, "--output", one}, env, {}, {}},
        {"two replays",
         {"/bin/sh", "-c", "\"$0\" \"$1\" --output \"$2\" && \"$0\" \"$1\" --output \"$3\"", replay, trace, one, other},
         env,
         {},
         {}},
        {"--steps", {replay, trace, "--steps", steps, "--output", one}, env, {}, {}},
        {"compare", {compare, trace, trace, "--output", (d / "lab-compare.png").string()}, env, {}, {}},
        {"--pel", {replay, trace, "--pel", "10,10"}, env, {}, {}},
    };
    const auto rounds = paired_runs(cmds, opt.rounds, ws.log());
    for (size_t i = 0; i < cmds.size(); ++i) {
      bool ok = true;
      for (const auto& r : rounds) ok = ok && r[i].ok;
      if (!ok) {
        std::fprintf(stderr, "typelab_bench: %s over %s failed (its last words: %s)\n", cmds[i].label.c_str(), program,
                     ws.log().c_str());
        ++*failures;
      }
    }
    // The steps: the pictures after each drawing call, not the one before.
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(steps))
      n += e.path().extension() == ".png" && e.path().filename() != "step-0000.png";
    if (n == 0) continue;
    const double step_ratio = paired_ratio(rounds, 2, 0, seconds_of) / double(n);
    char line[256];
    const int len =
        std::snprintf(line, sizeof line, "| %s | %zu | %.0f | %.1f | %.2f | %.0f | %.2f | %.2f |\n", program, n,
                      median_of(rounds, 0, seconds_of) * 1e3, median_of(rounds, 2, seconds_of) * 1e3 / double(n),
                      step_ratio, median_of(rounds, 3, seconds_of) * 1e3, paired_ratio(rounds, 3, 1, seconds_of),
                      paired_ratio(rounds, 4, 2, seconds_of));
    if (len < 0 || size_t(len) >= sizeof line) {
      std::fprintf(stderr, "typelab_bench: the row for %s does not fit its line\n", program);
      ++*failures;
      continue;
    }
    out << line;
  }
  return any ? out.str() : "";
}

}  // namespace bench_launch
