// The learner's tools over a trace: the state in force at a line (--state),
// the history of a pel (--pel), the step page (--steps) and two runs
// compared (typelab-compare).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/reader.h"
#include "replay/state.h"
#include "support/process.h"
#include "support/render.h"
#include "support/surface.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

std::vector<std::string> programs() {
  std::vector<std::string> names;
  std::istringstream in(TYPELAB_PROGRAMS);
  for (std::string n; std::getline(in, n, ',');)
    if (!n.empty()) names.push_back(n);
  return names;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\n";
  return text;
}

struct Ran {
  int exit_code = -1;
  std::string output;  // stdout and stderr
};

Ran run(const std::string& tool, const std::vector<std::string>& args, TempDir& dir) {
  testing_support::Child child(tool, testing_support::environment({{"TYPELAB_TRACE", std::nullopt}}),
                               dir.file("output.txt"), testing_support::Child::Streams::StdoutAndStderr, args);
  Ran r;
  const auto status = child.wait(std::chrono::minutes(2));
  r.output = child.output();
  if (status) r.exit_code = testing_support::exit_code(*status);
  return r;
}

// The files a folder holds, by name.
std::vector<std::string> files_in(const std::string& dir) {
  std::vector<std::string> names;
  const Ran r = [&] {
    TempDir scratch;
    return run("/bin/ls", {"-A", dir}, scratch);
  }();
  std::istringstream in(r.output);
  for (std::string n; std::getline(in, n);) names.push_back(n);
  return names;
}

// --- The state in force ----------------------------------------------------

// A fresh space given the folded state: the font, the character box, shear,
// angle and extras. What the library then measures must be what the trace
// says it measured at that line.
void apply(HPS hps, const replay::State& s) {
  if (s.charset != LCID_DEFAULT) {
    const auto f = s.fonts.find(s.charset);
    ASSERT_NE(f, s.fonts.end());
    ASSERT_EQ(GpiCreateLogFont(hps, nullptr, s.charset, &f->second), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(hps, s.charset));
  }
  ASSERT_TRUE(GpiSetCharBox(hps, &s.char_box));
  ASSERT_TRUE(GpiSetCharShear(hps, &s.char_shear));
  const GRADIENTL angle{s.char_angle.x, s.char_angle.y};
  ASSERT_TRUE(GpiSetCharAngle(hps, &angle));
  ASSERT_TRUE(GpiSetCharExtra(hps, s.char_extra));
  ASSERT_TRUE(GpiSetCharBreakExtra(hps, s.char_break_extra));
}

// Each program's trace, folded, against the library's own answers: at every
// text box query, font metrics query and string drawn (whose comment gives
// its box and end, from the current position where the line gives no start),
// a fresh space set to the folded state answers as the trace says.
TEST(TraceState, AgreesWithTheLibrarysQueriesAtEveryLineOfEveryProgram) {
  for (const std::string& program : programs()) {
    SCOPED_TRACE(program);
    const testing_support::Render painted = testing_support::render(program, "800x600");
    ASSERT_EQ(painted.exit_code, 0) << painted.error;
    const std::vector<std::string>& lines = painted.trace.raw();
    const replay::Trace trace = replay::read_trace(joined(lines));
    replay::StateFold fold(trace, lines);
    size_t checked = 0;
    for (const replay::Call& c : trace.calls) {
      const bool box = c.name == "GpiQueryTextBox", drawn = c.name == "GpiCharStringAt",
                 metrics = c.name == "GpiQueryFontMetrics";
      if (!(box || drawn || metrics) || c.returned.rfind("1", 0) != 0) continue;
      const std::string& line = lines[c.line - 1];
      SCOPED_TRACE(line);
      const replay::State& s = fold.at(c.line);
      testing_support::MemoryPS ps;
      apply(ps.hps(), s);
      if (HasFatalFailure()) return;
      if (metrics) {
        FONTMETRICS fm{};
        ASSERT_TRUE(GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm));
        EXPECT_EQ("1 " + replay::metrics(fm), c.returned);
      } else {
        POINTL got[TXTBOX_COUNT];
        ASSERT_TRUE(GpiQueryTextBox(ps.hps(), c.n[0], c.text.c_str(), TXTBOX_COUNT, got));
        if (box) {
          EXPECT_EQ("1 " + replay::points(got, TXTBOX_COUNT), c.returned);
        } else {
          const size_t at = line.find(" box ");
          if (at == std::string::npos) continue;
          ASSERT_TRUE(c.has_pts || s.position) << "no current position";
          const POINTL start = c.has_pts ? c.pts[0] : *s.position;
          std::string want;
          for (int i = 0; i < 4; ++i) want += (i ? "," : "") + replay::point({start.x + got[i].x, start.y + got[i].y});
          want += " end " + replay::point({start.x + got[4].x, start.y + got[4].y});
          EXPECT_EQ(line.substr(at + 5), want);
        }
      }
      ++checked;
    }
    if (!painted.trace.calls("GpiCharStringAt").empty()) {
      EXPECT_GT(checked, 0u);
    }
  }
}

// The fold itself, on a hand-written trace: a refused call changes nothing,
// each space starts from the defaults, an h= line works on the space it
// names, and the state names the line that set each item.
TEST(TraceState, FoldsSettingsPerSpaceAndSkipsRefusals) {
  const std::vector<std::string> lines = {
      "# x pid 1 driver offscreen size 100x100 dpi 72",
      "WinInitialize 0 -> 1",
      "WinCreateMsgQueue 0 -> 1",
      "WinRegisterClass \"C\" 4 0 -> 1",
      "WinCreateStdWindow 2147483648 3131 \"C\" null 0 0 -> 1",
      "WinGetPS -> 1",                        // 6: space 1
      "GpiSetCharShear (3,4) -> 1",           // 7
      "GpiSetCharShear (5,0) -> 0",           // 8: refused
      "GpiSetColor 2 -> 1 # CLR_RED",         // 9
      "GpiMove (10,20) -> 1",                 // 10
      "WinGetPS -> 1",                        // 11: space 2
      "GpiSetColor 4 -> 1 # h=ps1 CLR_PINK",  // 12
      "GpiBeginPath 1 -> 1",                  // 13
      "GpiSetCharBox (8,9) -> 1",             // 14
  };
  const replay::Trace trace = replay::read_trace(joined(lines));
  replay::StateFold fold(trace, lines);
  const replay::State at9 = fold.at(9);
  EXPECT_EQ(at9.space, 1u);
  EXPECT_EQ(replay::point(at9.char_shear), "(3,4)");
  EXPECT_EQ(at9.set_at.at("character shear"), 7u);
  EXPECT_EQ(at9.color, CLR_DEFAULT);
  // Line 12 names space 1, which still has its own colour.
  const replay::State at12 = fold.at(12);
  EXPECT_EQ(at12.space, 1u);
  const std::string shown = replay::describe(replay::items(at12));
  EXPECT_NE(shown.find("colour                 2 CLR_RED  (line 9)"), std::string::npos) << shown;
  EXPECT_NE(shown.find("current position       (10,20)  (line 10)"), std::string::npos) << shown;
  const replay::State at13 = fold.at(13);
  EXPECT_EQ(at13.space, 2u);
  EXPECT_EQ(replay::point(at13.char_shear), "(0,1)");
  EXPECT_EQ(at13.color, CLR_DEFAULT);
  EXPECT_EQ(replay::fixed(at13.char_box.cx), "12");  // 12 points at 72 dpi
  EXPECT_FALSE(at13.in_path);
  const replay::State at15 = fold.at(15);
  EXPECT_TRUE(at15.in_path);
  EXPECT_EQ(replay::fixed(at15.char_box.cy), "9");
}

TEST(TraceState, PrintsTheStateOrRefusesALineBeyondTheTrace) {
  TempDir dir;
  const std::string trace = std::string(TYPELAB_SOURCE_DIR) + "/docs/traces/tlslant.trace";
  const Ran good = run(TYPELAB_REPLAY, {trace, "--state", "25"}, dir);
  EXPECT_EQ(good.exit_code, 0) << good.output;
  EXPECT_NE(good.output.find("character shear        (70,70)  (line 23)"), std::string::npos) << good.output;
  for (const char* bad : {"100000", "0", "x"}) {
    const Ran r = run(TYPELAB_REPLAY, {trace, "--state", bad}, dir);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_EQ(r.output.find("typelab-replay: "), 0u) << r.output;
  }
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"output.txt"});
}

}  // namespace
