// typelab_bench: the ratio tables, then the Google Benchmark timings.
//   --quick         a short run: 3 rounds, no 1920x1080 launches, faces up
//                   to 1,000, tables only
//   --rounds=N      paired rounds per group (default 7)
//   --only=REGEX    measure only the programs whose names match
//   --table-only    the tables alone;  --no-table  the timings alone
//   --keep          leave the scratch directory with the last pictures
//   --write-doc=FILE  write the figures' page (docs/benchmarks.md) there
//   --help          these options, then Google Benchmark's
// Other arguments go to Google Benchmark (--benchmark_filter=REGEX, ...).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <regex>
#include <string>

#include "doc.h"
#include "flags.h"
#include "tables.h"

namespace {

// Matches only the form NAME=VALUE: "--rounds=5" gives "5", while "--rounds" and "--roundsX=5" are
// no match and leave value alone. "--rounds=" matches with an empty value, so callers that need
// one must check.
bool take(const char* arg, const char* name, std::string* value) {
  size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  *value = arg + n + 1;
  return true;
}

const char kHelp[] =
    "usage: ./typelab bench [OPTIONS]\n"
    "The ratio tables (launch to PNG, font listers, repaints, ./typelab run, the\n"
    "lab's tools over traces), then the Google Benchmark timings.\n"
    "  --quick         a short run: 3 rounds, no 1920x1080 launches, faces up to\n"
    "                  1,000, tables only\n"
    "  --rounds=N      paired rounds per group (default 7)\n"
    "  --only=REGEX    measure only the programs whose names match (ECMAScript)\n"
    "  --table-only    the tables alone\n"
    "  --no-table      the timings alone\n"
    "  --write-doc=FILE  write the tables with how they were measured to FILE\n"
    "                  (the figures' page: --table-only --write-doc=docs/benchmarks.md)\n"
    "  --keep          leave the scratch directory with the last pictures and logs\n"
    "  --help          this text\n"
    "  --zoo           (./typelab bench only) TypeRoll and tlfaces over real font collections\n"
    "Any other option goes to Google Benchmark, whose options follow.\n\n";

}  // namespace

// Exit status: 2 for arguments that are refused, 1 when a table throws or anything was counted as
// failed, otherwise 0.
int main(int argc, char** argv) {
  bench_launch::Options opt;
  bool tables = true, timings = true;
  // Arguments meant for Google Benchmark are moved to the front of argv, after the program's name.
  // kept never passes i, so no unread argument is overwritten: "--quick --benchmark_filter=X"
  // leaves the filter in argv[1] and argc at 2.
  int kept = 1;
  std::string doc;
  std::string command = "./typelab bench";
  // Copied before the parsing below, which overwrites argv.
  for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
  // Read before anything is measured, so the page shows the load the run started under and not its
  // own.
  const std::string load_before = bench_doc::load_now();
  for (int i = 1; i < argc; ++i) {
    std::string v;
    if (std::strcmp(argv[i], "--quick") == 0) {
      // Options apply in order: "--quick --rounds=9" runs 9 rounds, "--rounds=9 --quick" runs 3.
      opt.rounds = 3;
      opt.large = false;
      opt.face_counts = {100, 1000};
      timings = false;
    } else if (take(argv[i], "--rounds", &v)) {
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      // Text after the digits, as in "7x", leaves end short of the terminator. A number too large
      // for long comes back as the largest or smallest long, which the range check refuses, so the
      // cast to int below loses nothing.
      if (v.empty() || *end || n < 1 || n > 1000) {
        std::fprintf(stderr, "typelab_bench: --rounds must be a whole number from 1 to 1000, got \"%s\"\n", v.c_str());
        return 2;
      }
      opt.rounds = int(n);
    } else if (take(argv[i], "--only", &v)) {
      try {
        opt.only = std::regex(v);
      } catch (const std::regex_error& e) {
        std::fprintf(stderr, "typelab_bench: --only: \"%s\" is not a regular expression: %s\n", v.c_str(), e.what());
        return 2;
      }
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      (void)std::fflush(stdout);
      // Passed on, also for -h, so that Initialize prints Google Benchmark's options after this
      // text and ends the process.
      argv[kept++] = const_cast<char*>("--help");
    } else if (std::strcmp(argv[i], "--table-only") == 0) {
      timings = false;
    } else if (take(argv[i], "--write-doc", &v)) {
      if (v.empty()) {
        std::fprintf(stderr, "typelab_bench: --write-doc needs a file name\n");
        return 2;
      }
      doc = v;
    } else if (std::strcmp(argv[i], "--keep") == 0) {
      opt.keep = true;
    } else if (std::strcmp(argv[i], "--no-table") == 0) {
      tables = false;
    } else if (std::strcmp(argv[i], "--") == 0) {
      // A trailing "--" is dropped; with anything after it the run is refused.
      if (i + 1 < argc) {
        std::fprintf(stderr, "typelab_bench: takes no arguments (got \"%s\")\n", argv[i + 1]);
        return 2;
      }
    } else if (const std::string refused = bench_flags::refuse(argv[i]); !refused.empty()) {
      std::fprintf(stderr, "typelab_bench: %s\n", refused.c_str());
      return 2;
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  // Initialize takes out the flags it knows and lowers argc, so whatever is left is unknown and
  // ends the run. That is why this program's own options must be gone from argv by now.
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;

  int failures = 0;
  std::string report;
  // An exception from any table ends the run with 1: no page is written and no timings follow,
  // though finished sections are already printed.
  if (tables) try {
      // The in-process repaints come first, while this process's fonts are
      // still the system's (the timings below change its configuration).
      bench_launch::Workspace ws;
      if (opt.keep) {
        ws.keep();
        std::fprintf(stderr, "typelab_bench: scratch directory %s is kept\n", ws.dir().c_str());
      }
      // The table is computed before the call, so a heading appears only with its finished table,
      // and not at all for an empty one. The same text is gathered in report for the page and for
      // the repeat after the timings.
      auto section = [&](const char* title, std::string table) {
        if (table.empty()) return;
        std::string text = std::string("\n### ") + title + "\n\n" + table;
        std::fputs(text.c_str(), stdout);
        (void)std::fflush(stdout);
        report += text;
      };
      section("Repaint at 1920x1080 against the erase floor (medians of paired ratios)",
              bench_launch::repaint_table(ws, opt, &failures));
      section("Launch to PNG (ratios: medians of paired, interleaved runs)",
              bench_launch::launch_table(ws, opt, &failures));
      section("Font listers at 1920x1080 against fc-list over the same faces",
              bench_launch::fonts_table(ws, opt, &failures));
      section("./typelab on a built tree against what it runs (800x600)",
              bench_launch::script_table(ws, opt, &failures));
      section("Annotations, traces and live changes against the plain run (800x600, paired ratios)",
              bench_launch::marks_table(ws, opt, &failures));
      section("The lab's tools over committed traces, each against the replay it is built on",
              bench_launch::lab_table(ws, opt, &failures));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "typelab_bench: %s\n", e.what());
      return 1;
    }
  // Without tables the report is empty and no file is touched, even if --write-doc was given.
  if (!doc.empty() && !report.empty() && !bench_doc::write(doc, command, load_before, report)) {
    std::fprintf(stderr, "typelab_bench: cannot write %s\n", doc.c_str());
    ++failures;
  }
  if (timings) {
    benchmark::RunSpecifiedBenchmarks();
    // Printed again so that the ratios also stand at the end, below the timings.
    if (!report.empty()) std::printf("\n## TypeLab ratios (repeated from above)\n%s", report.c_str());
  }
  benchmark::Shutdown();
  if (failures) std::fprintf(stderr, "typelab_bench: %d command(s) failed\n", failures);
  // The count also includes wrong pictures and an unwritten page. It is reduced to 1 because an
  // exit status keeps only its low eight bits on POSIX systems, where 256 failures would read as
  // success.
  return failures ? 1 : 0;
}
