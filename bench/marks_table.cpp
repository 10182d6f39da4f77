// What the learner's aids cost against the plain run of a program at
// 800x600, each a median of paired, interleaved runs: the annotations
// (TYPELAB_ANNOTATE=1), the trace with its face comments and face list
// against the trace's own cost (TYPELAB_TRACE), one call changed live
// (TYPELAB_SET, to the value the program gives it, so the picture is the
// same), and a sweep of sixteen values against sixteen annotated runs.
#include <iomanip>
#include <sstream>

#include "tables.h"

namespace bench_launch {

namespace {

const std::string kBin = TYPELAB_BIN_DIR;

Command program_run(const Workspace& ws, const std::string& program, const std::string& label,
                    std::vector<std::pair<std::string, std::string>> extra) {
  Command c{program + " " + label, {kBin + "/" + program}, {{"XDG_CACHE_HOME", ws.warm_cache().string()}}, {}, {}};
  c.env.emplace_back("TYPELAB_OUTPUT", (ws.dir() / (program + "-" + label + ".png")).string());
  c.env.emplace_back("TYPELAB_SIZE", "800x600");
  c.env.emplace_back("TYPELAB_DPI", "96");
  for (auto& e : extra) c.env.push_back(std::move(e));
  return c;
}

std::string ratio(double v) {
  // As "%.2f" writes it, however large.
  std::ostringstream s;
  s << std::fixed << std::setprecision(2) << v;
  return s.str();
}

}  // namespace

std::string marks_table(Workspace& ws, const Options& opt, int* failures) {
  struct Row {
    const char* program;
    const char* same;  // a TYPELAB_SET that gives the call the value the program gives it
  };
  const Row rows[] = {{"tlslant", "GpiSetCharBox#1=(21.3125,21.3125)"},
                      {"tlalign", "GpiSetCharBox#1=(26.6875,26.6875)"},
                      {"StrokeCap", "GpiSetLineWidthGeom#1=40"}};
  std::ostringstream out;
  out << "| program | plain ms | annotated / plain | traced / plain | set / plain | set and traced / traced |\n"
         "|---|---|---|---|---|---|\n";
  const std::string trace = (ws.dir() / "marks.trace").string();
  for (const Row& r : rows) {
    if (!opt.wanted(r.program)) continue;
    const std::vector<Command> cmds = {
        program_run(ws, r.program, "plain", {}),
        program_run(ws, r.program, "annotate", {{"TYPELAB_ANNOTATE", "1"}}),
        program_run(ws, r.program, "trace", {{"TYPELAB_TRACE", trace}}),
        program_run(ws, r.program, "set", {{"TYPELAB_SET", r.same}}),
        program_run(ws, r.program, "set-trace", {{"TYPELAB_SET", r.same}, {"TYPELAB_TRACE", trace}}),
    };
    const auto rounds = paired_runs(cmds, 3 * opt.rounds, ws.log());
    for (const auto& round : rounds)
      for (const Run& run : round) *failures += !run.ok;
    fs::remove(trace);
    out << "| " << r.program << " | " << ratio(median_of(rounds, 0, seconds_of) * 1e3) << " | "
        << ratio(paired_ratio(rounds, 1, 0, seconds_of)) << " | " << ratio(paired_ratio(rounds, 2, 0, seconds_of))
        << " | " << ratio(paired_ratio(rounds, 3, 0, seconds_of)) << " | "
        << ratio(paired_ratio(rounds, 4, 2, seconds_of)) << " |\n";
  }
  if (opt.wanted("tlturn")) {
    // The sweep of tlturn's first angle over sixteen directions against
    // sixteen annotated runs with those values, one after another.
    std::string values;
    const char* fan[] = {"(100,0)",  "(92,38)",  "(70,70)",  "(38,92)",   "(0,100)",   "(-38,92)",
                         "(-70,70)", "(-92,38)", "(-100,0)", "(-92,-38)", "(-70,-70)", "(-38,-92)",
                         "(0,-100)", "(38,-92)", "(70,-70)", "(92,-38)"};
    for (const char* v : fan) values += (values.empty() ? "" : ";") + std::string(v);
    Command sweep{"sweep",
                  {std::string(TYPELAB_BIN_DIR) + "/../tools/typelab-sweep", "tlturn", "GpiSetCharAngle#1=" + values,
                   "--output", (ws.dir() / "sweep.png").string()},
                  {{"XDG_CACHE_HOME", ws.warm_cache().string()}},
                  {},
                  {}};
    std::vector<double> ratios;
    for (int round = 0; round < opt.rounds; ++round) {
      const Run s = run(sweep, ws.log());
      double runs = 0;
      for (const char* v : fan) {
        const Run one =
            run(program_run(ws, "tlturn", "step",
                            {{"TYPELAB_ANNOTATE", "1"}, {"TYPELAB_SET", std::string("GpiSetCharAngle#1=") + v}}),
                ws.log());
        *failures += !one.ok;
        runs += one.seconds;
      }
      *failures += !s.ok;
      ratios.push_back(s.seconds / runs);
    }
    out << "\nSweep of 16 values (tlturn's first angle) against 16 annotated runs with those values, one after "
           "another: "
        << ratio(median(ratios)) << "\n";
  }
  return out.str();
}

}  // namespace bench_launch
