// Writes the figures' page, docs/benchmarks.md: how the tables are
// measured, the machine they were measured on, and the tables themselves,
// as this run printed them.
#include "doc.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

namespace bench_doc {
namespace {

// Adjacent literals join into one string, which write() puts at the top of the page. Nothing in it
// is computed: the sizes, the resolution, the face counts and the 1.3x target are plain text, so a
// change to how a table is measured has to be made here by hand as well.
const char kHow[] =
    "# Benchmark figures\n"
    "\n"
    "`./typelab bench` measures ratios, each against its floor in the same run,\n"
    "as the median over paired runs (the commands of a group run in turn, round\n"
    "after round, the order reversed every other round). Whole processes are\n"
    "started through `bench/spawn` (posix_spawn, then wait4 for the peak\n"
    "resident memory, wall time on the steady clock), each with a private\n"
    "`XDG_CACHE_HOME` (kept between runs: a warm cache home, unless said\n"
    "otherwise) and, for generated faces, `FONTCONFIG_FILE` naming a private\n"
    "configuration: a directory of N links to the installed font files, round\n"
    "and round (made under the scratch directory, never committed), with a cache directory of its own made by "
    "`fc-cache` first, and\n"
    "the system's rules (so \"Times New Roman\" still finds Liberation Serif).\n"
    "\n"
    "- **Launch to PNG**: each program with `TYPELAB_OUTPUT`, `TYPELAB_SIZE` and\n"
    "  `TYPELAB_DPI=96`, against `pango-view` on the program's job (its text, face,\n"
    "  point size and resolution, padded with margins to the same picture\n"
    "  size; the table of jobs is in `bench/jobs.cpp`) and against\n"
    "  `bench/floor`, which creates an RGB24 image surface, paints it white and\n"
    "  writes it with the library's own PNG writer (`platform/display/picture.cpp`, compiled\n"
    "  in). pango-view cannot shear, turn, reflect, stretch, clip or\n"
    "  stroke, so those programs' jobs are their text alone; StrokeCap draws no\n"
    "  text and is given tlbroad's job, the nearest. \"10000 faces vs own\" is the\n"
    "  program with 10,000 generated faces against itself with the installed\n"
    "  ones; peak memory is at 800x600. A program whose job is one line of\n"
    "  text in one face is also measured against `hb-view` on it (the face\n"
    "  `fc-match` gives for the job's font, its size in pels at 96 dpi, margins\n"
    "  to 800x600), the same way.\n"
    "- **Font listers**: `TypeRoll` and `tlfaces` at 1920x1080 against `fc-list`\n"
    "  over the same faces; the cold columns give each run a new, empty cache\n"
    "  home.\n"
    "- **Repaint**: each demo's paint routine in the benchmark process at\n"
    "  1920x1080 (a fresh presentation space, erased, painted) against erasing\n"
    "  alone; TypeRoll in a process of its own (`bench/probe`), its window's\n"
    "  repaint against a window that only erases.\n"
    "- **`./typelab run` on a built tree**: `./typelab run NAME --output FILE`\n"
    "  against the program alone with the same settings, both off-screen at\n"
    "  800x600: what the script costs around a run (target: at most 1.3x).\n"
    "\n";

// Formats only the first of the three averages, the one-minute one, to one decimal: 0.5 becomes
// "0.5" and 12.34 becomes "12.3".
std::string load_average() {
  double load[3] = {0, 0, 0};
  // getloadavg returns how many samples it filled in, or -1 when it has none, so this one test
  // covers both cases before load[0] is read.
  if (getloadavg(load, 3) < 1) return "unknown";
  char s[32];
  // A load average is a few digits: always fits.
  (void)std::snprintf(s, sizeof s, "%.1f", load[0]);
  return s;
}

}  // namespace

std::string load_now() { return load_average(); }

// Call this after the measurements: the caller must have taken load_before at the start, while the
// closing load and the time are read in here. Returns false when the page could not be opened or
// written.
bool write(const std::string& path, const std::string& command, const std::string& load_before,
           const std::string& tables) {
  // The whole page is built in memory first, so the old file is not touched until the text is
  // complete.
  std::ostringstream out;
  out << kHow << "\n";
  std::time_t now = std::time(nullptr);
  const std::tm* utc = std::gmtime(&now);
  char when[32];
  // The null test comes first because strftime must not be given a null time. strftime returns 0
  // when the result does not fit; a four-digit year takes 20 characters and the terminator, well
  // within the 32.
  if (!utc || std::strftime(when, sizeof when, "%Y-%m-%d %H:%M UTC", utc) == 0) std::strcpy(when, "an unknown time");
  out << "This page is written by `" << command << "` (" << when << ", " << std::thread::hardware_concurrency()
      << " CPUs, load average " << load_before << " at the start and " << load_average()
      << " at the end): every figure below is the one that run measured. Ratios in bold miss "
      << "their target. The real font collections are measured apart, by `./typelab bench --zoo` "
      << "(`bench/zoo.sh`), which prints its own table.\n"
      << tables;
  // Truncating replaces the earlier page instead of adding to it.
  std::ofstream f(path, std::ios::trunc);
  f << out.str();
  // Flushing before the test makes a failed write of buffered text count. A failed open has
  // already set the stream's error state, so it gives false here too.
  return bool(f.flush());
}

}  // namespace bench_doc
