// Launch to PNG, whole processes: each program against pango-view on the
// program's job (jobs.cpp), a one-line job against hb-view too, and against
// the bare floor, at 800x600 and
// 1920x1080, and again with 10,000 generated faces installed; the font
// listers against fc-list over 100, 1,000 and 10,000 faces.
#include <cstdio>
#include <sstream>

#include "jobs.h"
#include "tables.h"

namespace bench_launch {

// The scratch directory has to exist first: both the warm cache home, which the children get as
// XDG_CACHE_HOME, and the list of installed faces are made after it.
Workspace::Workspace() : tmp_("typelab-bench") {
  fs::create_directories(warm_cache());
  installed_ = installed_faces(tmp_.path());
}

// Builds the faces for a count on the first request and hands back the same set afterwards, so
// launch_table and fonts_table share one set per count. The set sits behind a pointer, so a
// returned reference stays good when other counts are added. If building throws, the slot stays
// empty and the next call tries again.
const GeneratedFaces& Workspace::generated(int n) {
  auto& g = generated_[n];
  if (!g) g = std::make_unique<GeneratedFaces>(tmp_.path(), n, installed_);
  return *g;
}

namespace {

const std::string kBin = TYPELAB_BIN_DIR;

std::string size_text(int w, int h) { return std::to_string(w) + "x" + std::to_string(h); }

// Common settings of every child: the resolution, a private cache home,
// and the fonts (none: the system's configuration).
std::vector<std::pair<std::string, std::string>> base_env(const Workspace& ws, const std::string& conf) {
  std::vector<std::pair<std::string, std::string>> env = {{"XDG_CACHE_HOME", ws.warm_cache().string()}};
  if (!conf.empty()) env.emplace_back("FONTCONFIG_FILE", conf);
  return env;
}

// The program gets no arguments: picture path, size and resolution travel in the environment. An
// empty conf leaves it on the system's fonts. The label is the bare program name, which check
// prints on failure.
Command program_cmd(const Workspace& ws, const std::string& program, int w, int h, const std::string& conf,
                    const fs::path& png) {
  Command c{program, {kBin + "/" + program}, base_env(ws, conf), {}, {}};
  c.env.emplace_back("TYPELAB_OUTPUT", png.string());
  c.env.emplace_back("TYPELAB_SIZE", size_text(w, h));
  c.env.emplace_back("TYPELAB_DPI", std::to_string(kDpi));
  return c;
}

// Unlike the programs, the floor takes its size and path as arguments, and it runs without a font
// configuration of its own.
Command floor_cmd(const Workspace& ws, int w, int h, const fs::path& png) {
  return Command{"floor",
                 {kBin + "/bench_png_floor", std::to_string(w), std::to_string(h), png.string()},
                 base_env(ws, ""),
                 {},
                 {}};
}

// Checks the pictures of the last round; counts what failed.
void check(const std::vector<Command>& cmds, const std::vector<std::vector<Run>>& rounds,
           const std::vector<std::pair<fs::path, std::pair<int, int>>>& pictures, const fs::path& log, int* failures) {
  for (size_t i = 0; i < cmds.size(); ++i) {
    bool ok = true;
    // Rounds are indexed first by round, then by command in the order of cmds. A command that
    // fails in several rounds is reported and counted once.
    for (const auto& r : rounds) ok = ok && r[i].ok;
    if (!ok) {
      std::fprintf(stderr, "typelab_bench: %s failed (its last words: %s)\n", cmds[i].label.c_str(), log.c_str());
      ++*failures;
    }
  }
  // A wrong picture is counted apart from a failed command, so one broken program can add two.
  // Callers leave pango-view's pictures out, because its layout may be larger than the window.
  for (const auto& [png, size] : pictures) {
    if (png_size(png) != size) {
      std::fprintf(stderr, "typelab_bench: %s is not %dx%d\n", png.c_str(), size.first, size.second);
      ++*failures;
    }
  }
}

// Bold marks a ratio above its target; a target of 0 means there is none. The unrounded value is
// compared: with target 0.8, 0.8 gives "0.80", while 0.803 gives "**0.80**".
std::string ratio(double r, double target) {
  char s[32];
  (void)std::snprintf(s, sizeof s, target > 0 && r > target ? "**%.2f**" : "%.2f", r);
  return s;
}

// Whole milliseconds: 0.0374 seconds becomes "37".
std::string ms(double seconds) {
  char s[32];
  (void)std::snprintf(s, sizeof s, "%.0f", seconds * 1e3);
  return s;
}

// These two have more to do as faces are added, so launch_table sets them no limit for many faces
// against their own plain run.
bool lists_fonts(const std::string& program) { return program == "tlfaces" || program == "TypeRoll"; }

// The command together with the size its layout takes, which launch_table compares with the window
// to decide on a note.
struct Pango {
  Command cmd;
  std::pair<int, int> natural;
};

Pango pango_cmd(Workspace& ws, const std::string& program, int w, int h, const std::string& conf,
                const std::string& png_name) {
  std::pair<int, int> natural;
  // padded_job fills natural through the pointer while it builds the arguments, so natural is
  // meaningful only after this call.
  std::vector<std::string> argv = padded_job(job_for(program, w, h, ws.installed()), w, h, ws.dir(), &natural);
  // The command line names pango.png; each command writes a file of its own.
  for (std::string& a : argv)
    if (a.rfind("--output=", 0) == 0) a = "--output=" + (ws.dir() / png_name).string();
  return Pango{Command{"pango-view " + program, argv, base_env(ws, conf), {}, {}}, natural};
}

}  // namespace

std::string launch_table(Workspace& ws, const Options& opt, int* failures) {
  // The last count stands for "many faces" and is named in the header; with --quick it is 1000.
  // The list must not be empty.
  const int big = opt.face_counts.back();
  // The faces are generated here, before the loop, so that making them falls outside the timed
  // runs.
  const std::string conf = ws.generated(big).conf();
  std::ostringstream out, notes;
  out << "| program | ms 800x600 | pango-view ms 800x600 | vs pango-view 800x600 | vs pango-view 1920x1080 | vs floor "
         "800x600 | "
         "vs floor 1920x1080 | " +
             std::to_string(big) + " faces vs own | " + std::to_string(big) +
             " faces vs pango-view | peak memory vs pango-view | peak memory " + std::to_string(big) +
             " faces vs own | hb-view ms 800x600 | vs hb-view 800x600 |\n"
      << "|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const std::string& program : job_programs()) {
    if (!opt.wanted(program)) continue;
    std::fprintf(stderr, "typelab_bench: launching %s\n", program.c_str());
    const fs::path d = ws.dir();
    Pango pango = pango_cmd(ws, program, 800, 600, "", "pango-s.png");
    Pango pango10k = pango_cmd(ws, program, 800, 600, conf, "pango-m.png");
    // The order fixes the indices used below: 0 the program, 1 pango-view, 2 the floor.
    std::vector<Command> small = {program_cmd(ws, program, 800, 600, "", d / "own-s.png"), pango.cmd,
                                  floor_cmd(ws, 800, 600, d / "floor-s.png")};
    // hb-view sets one line of text in one face: the one-line jobs alone.
    std::vector<std::string> hb = hb_view_job(job_for(program, 800, 600, ws.installed()), 800, 600, d, d / "hb-s.png");
    std::vector<std::pair<fs::path, std::pair<int, int>>> pictures = {{d / "own-s.png", {800, 600}},
                                                                      {d / "floor-s.png", {800, 600}}};
    // hb-view goes last, as index 3, so the other indices hold whether or not it is there. The row
    // reads index 3 only when hb is not empty.
    if (!hb.empty()) {
      small.push_back(Command{"hb-view " + program, hb, base_env(ws, ""), {}, {}});
      pictures.push_back({d / "hb-s.png", {800, 600}});
    }
    auto rs = paired_runs(small, opt.rounds, ws.log());
    check(small, rs, pictures, ws.log(), failures);
    if (pango.natural.first > 800 || pango.natural.second > 600)
      notes << "- " << program << ": pango-view's layout at 800x600 takes " << pango.natural.first << "x"
            << pango.natural.second << ", larger than the window.\n";

    // With many faces a run costs seconds while the catalog reads them
    // all: fewer rounds.
    std::vector<Command> many = {small[0], program_cmd(ws, program, 800, 600, conf, d / "own-m.png"), pango10k.cmd};
    // The default 7 rounds become 3, 20 become 10, and even 1 becomes 3. The program's plain run,
    // small[0], is run again here so that its ratio to the run with many faces comes from the same
    // rounds.
    auto rm = paired_runs(many, std::max(3, opt.rounds / 2), ws.log());
    check(many, rm, {{d / "own-m.png", {800, 600}}}, ws.log(), failures);

    // The dashes stay when the large launches are off, so the row keeps its thirteen columns.
    std::string large_pango = "-", large_floor = "-";
    if (opt.large) {
      Pango pl = pango_cmd(ws, program, 1920, 1080, "", "pango-l.png");
      std::vector<Command> large = {program_cmd(ws, program, 1920, 1080, "", d / "own-l.png"), pl.cmd,
                                    floor_cmd(ws, 1920, 1080, d / "floor-l.png")};
      auto rl = paired_runs(large, opt.rounds, ws.log());
      check(large, rl, {{d / "own-l.png", {1920, 1080}}, {d / "floor-l.png", {1920, 1080}}}, ws.log(), failures);
      // The first index is divided by the second: below 1 the program is faster than pango-view.
      // More than 0.8 is marked, while the floor ratio has no target.
      large_pango = ratio(paired_ratio(rl, 0, 1, seconds_of), 0.8);
      large_floor = ratio(paired_ratio(rl, 0, 2, seconds_of), 0);
      if (pl.natural.first > 1920 || pl.natural.second > 1080)
        notes << "- " << program << ": pango-view's layout at 1920x1080 takes " << pl.natural.first << "x"
              << pl.natural.second << ", larger than the window.\n";
    }
    double rss_target = program == "tlalign" ? 1.0 : 0;
    // In rs, 0 is the program, 1 pango-view, 2 the floor and 3 hb-view; in rm, 0 is the program
    // with the system's fonts, 1 the program with many faces and 2 pango-view with many faces. The
    // cells must follow the header's order.
    out << "| " << program << " | " << ms(median_of(rs, 0, seconds_of)) << " | " << ms(median_of(rs, 1, seconds_of))
        << " | " << ratio(paired_ratio(rs, 0, 1, seconds_of), 0.8) << " | " << large_pango << " | "
        << ratio(paired_ratio(rs, 0, 2, seconds_of), 0) << " | " << large_floor << " | "
        << ratio(paired_ratio(rm, 1, 0, seconds_of), lists_fonts(program) ? 0 : 1.1) << " | "
        << ratio(paired_ratio(rm, 1, 2, seconds_of), 0) << " | " << ratio(paired_ratio(rs, 0, 1, rss_of), rss_target)
        << " | " << ratio(paired_ratio(rm, 1, 0, rss_of), lists_fonts(program) ? 0 : 1.2) << " | "
        << (hb.empty() ? "-" : ms(median_of(rs, 3, seconds_of))) << " | "
        << (hb.empty() ? "-" : ratio(paired_ratio(rs, 0, 3, seconds_of), 0)) << " |\n";
  }
  // The notes wait until here because a line of text between rows would break the Markdown table.
  out << "\n" << notes.str();
  return out.str();
}

std::string fonts_table(Workspace& ws, const Options& opt, int* failures) {
  bool roll = opt.wanted("TypeRoll"), faces = opt.wanted("tlfaces");
  // An empty result makes main leave out the heading as well. If just one of the two is wanted,
  // both are still measured, since the rows have columns for both.
  if (!roll && !faces) return "";
  std::ostringstream out;
  out << "| faces | fc-list ms | TypeRoll ms | TypeRoll vs fc-list | the same, cold cache home | tlfaces ms | "
         "tlfaces vs fc-list | the same, cold cache home | peak memory TypeRoll vs fc-list | peak memory tlfaces vs "
         "fc-list |\n|---|---|---|---|---|---|---|---|---|---|\n";
  const fs::path d = ws.dir();
  for (int n : opt.face_counts) {
    std::fprintf(stderr, "typelab_bench: listing %d faces\n", n);
    const std::string conf = ws.generated(n).conf();
    std::vector<Command> cmds;
    // Gives the indices 0 TypeRoll, 1 TypeRoll cold, 2 tlfaces, 3 tlfaces cold; fc-list follows as
    // 4.
    for (const char* p : {"TypeRoll", "tlfaces"}) {
      Command warm = program_cmd(ws, p, 1920, 1080, conf, d / (std::string(p) + "-f.png"));
      // The cold command keeps the warm one's output path, so check needs one picture for each
      // program, not two.
      Command cold = warm;
      cold.label += " (cold)";
      cold.fresh_cache_under = d;
      cmds.push_back(warm);
      cmds.push_back(cold);
    }
    cmds.push_back(Command{"fc-list", {"fc-list"}, base_env(ws, conf), {}, {}});
    auto rs = paired_runs(cmds, opt.rounds, ws.log());
    check(cmds, rs, {{d / "TypeRoll-f.png", {1920, 1080}}, {d / "tlfaces-f.png", {1920, 1080}}}, ws.log(), failures);
    // Below 30,000 faces there is no target: at 10,000 a ratio of 2.5 is printed plain, at 30,000
    // it would be bold. The cold columns have no target at any count.
    const double target = n >= 30000 ? 2.0 : 0;
    out << "| " << n << " | " << ms(median_of(rs, 4, seconds_of)) << " | " << ms(median_of(rs, 0, seconds_of)) << " | "
        << ratio(paired_ratio(rs, 0, 4, seconds_of), target) << " | " << ratio(paired_ratio(rs, 1, 4, seconds_of), 0)
        << " | " << ms(median_of(rs, 2, seconds_of)) << " | " << ratio(paired_ratio(rs, 2, 4, seconds_of), target)
        << " | " << ratio(paired_ratio(rs, 3, 4, seconds_of), 0) << " | "
        << ratio(paired_ratio(rs, 0, 4, rss_of), target) << " | " << ratio(paired_ratio(rs, 2, 4, rss_of), target)
        << " |\n";
  }
  return out.str();
}

}  // namespace bench_launch
