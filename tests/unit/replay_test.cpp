// typelab-replay: every program's own trace paints its picture again, pel
// for pel; an edited line changes what that call draws and nothing else;
// --until and --steps show a paint part way; a trace that cannot be read
// is one line naming where, exit 2 and no picture.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "calls/calls.h"
#include "calls/format.h"
#include "support/fonts.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/render.h"
#include "support/temp_dir.h"
#include "support/trace.h"

namespace {

using testing_support::Image;
using testing_support::TempDir;

struct Replay {
  int exit_code = -1;
  std::string error;
  Image image;
  bool wrote = false;  // the output file exists
};

bool exists(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0;
}

void write_lines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path);
  for (const std::string& l : lines) out << l << "\n";
}

// Replays the trace `lines` into a PNG with `args` besides, in this
// process's environment with `env` applied.
Replay replay(const std::vector<std::string>& lines, const std::vector<std::string>& args = {"--strict"},
              TempDir* keep = nullptr, testing_support::Env env = {}) {
  TempDir own;
  TempDir& dir = keep ? *keep : own;
  const std::string trace = dir.file("trace.txt"), png = dir.file("replay.png");
  write_lines(trace, lines);
  std::vector<std::string> all = {trace, "--output", png};
  all.insert(all.end(), args.begin(), args.end());
  env["TYPELAB_TRACE"] = std::nullopt;
  testing_support::Child child(TYPELAB_REPLAY, testing_support::environment(env), dir.file("stderr.txt"),
                               testing_support::Child::Streams::StdoutAndStderr, all);
  Replay r;
  const auto status = child.wait(std::chrono::minutes(2));
  r.error = child.output();
  if (!status) return r;
  r.exit_code = testing_support::exit_code(*status);
  r.wrote = exists(png);
  if (r.wrote) r.image = testing_support::load_png(png);
  return r;
}

using testing_support::programs;

// --- Fidelity --------------------------------------------------------------

// A trace lists the faces it was made with; a replay that realises another
// face names both and goes on, and under --strict refuses.
TEST(ReplayFaces, AReplayInOtherFacesWarnsNamingTheFaceAndStrictRefuses) {
  const auto painted = testing_support::render("tlslant", "400x300");
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  const std::vector<std::string> raw = painted.trace.raw();
  size_t listed = 0;
  for (size_t i = 0; i + 1 < raw.size(); ++i)
    if (raw[i].rfind("# face ", 0) == 0) {
      ++listed;
      EXPECT_TRUE(std::regex_match(raw[i], std::regex(R"re(# face "[^"]+" [^ ]+ size \d+ fnv1a [0-9a-f]{16})re")))
          << raw[i];
      EXPECT_EQ(raw[i + 1].rfind("GpiCreateLogFont ", 0), 0u) << raw[i + 1];
    }
  ASSERT_EQ(listed, 1u);
  const std::string made =
      raw[std::find_if(raw.begin(), raw.end(), [](const std::string& l) { return l.rfind("# face ", 0) == 0; }) -
          raw.begin()]
          .substr(8);
  const std::string name = made.substr(0, made.find('"'));

  // Only DejaVu Sans installed: Helvetica realises it instead.
  testing_support::FontConfig fonts;
  fonts.link(testing_support::kSans, "DejaVuSans.ttf");
  const Replay warned = replay(raw, {}, nullptr, fonts.env());
  ASSERT_EQ(warned.exit_code, 0) << warned.error;
  EXPECT_TRUE(warned.wrote);
  EXPECT_NE(warned.error.find("warning: line "), std::string::npos) << warned.error;
  EXPECT_NE(warned.error.find("made with the face \"" + name + "\""), std::string::npos) << warned.error;
  EXPECT_NE(warned.error.find("does not find"), std::string::npos) << warned.error;

  const Replay refused = replay(raw, {"--strict"}, nullptr, fonts.env());
  EXPECT_EQ(refused.exit_code, 1) << refused.error;
  EXPECT_FALSE(refused.wrote);
  EXPECT_NE(refused.error.find("made with the face \"" + name + "\""), std::string::npos) << refused.error;
}

class ReplayedProgram : public testing::TestWithParam<std::tuple<std::string, std::string>> {};

TEST_P(ReplayedProgram, PaintsThePictureAgainPelForPel) {
  const auto& [program, size] = GetParam();
  const auto painted = testing_support::render(program, size);
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  const Replay r = replay(painted.trace.raw());
  ASSERT_EQ(r.exit_code, 0) << r.error;
  EXPECT_EQ(r.error, "");  // --strict: every result as the trace says
  ASSERT_EQ(r.image.width, painted.image.width);
  ASSERT_EQ(r.image.height, painted.image.height);
  size_t differ = 0;
  for (size_t i = 0; i < r.image.pixels.size(); ++i) differ += r.image.pixels[i] != painted.image.pixels[i];
  EXPECT_EQ(differ, 0u) << "pels that differ from the program's own picture";
}

INSTANTIATE_TEST_SUITE_P(AllPrograms, ReplayedProgram,
                         testing::Combine(testing::ValuesIn(programs()), testing::Values("800x600", "1920x1080")),
                         [](const auto& p) {
                           std::string s = std::get<0>(p.param) + "_" + std::get<1>(p.param);
                           for (char& c : s)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

// Through several sizes: each paint at its own, the picture the last's.
INSTANTIATE_TEST_SUITE_P(SeveralSizes, ReplayedProgram,
                         testing::Combine(testing::Values("tlslant", "tlalign", "tlmask", "StrokeCap", "TypeRoll"),
                                          testing::Values("320x200,800x600", "800x600,400x300",
                                                          "640x480,641x480,1024x200", "1x1,0x0,300x300")),
                         [](const auto& p) {
                           std::string s = std::get<0>(p.param) + "_" + std::get<1>(p.param);
                           for (char& c : s)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

// The replay makes the very calls the program made: its own trace is the
// program's, line for line and comment for comment (the class's style
// and window data included), the header apart.
class ReplayTrace : public testing::TestWithParam<std::tuple<std::string, std::string>> {};

TEST_P(ReplayTrace, IsTheProgramsOwnCallForCall) {
  const auto& [program, sizes] = GetParam();
  const auto painted = testing_support::render(program, sizes);
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  TempDir dir;
  const std::string trace = dir.file("trace.txt"), again = dir.file("again.txt");
  write_lines(trace, painted.trace.raw());
  testing_support::Child child(TYPELAB_REPLAY, testing_support::environment({{"TYPELAB_TRACE", again}}),
                               dir.file("stderr.txt"), testing_support::Child::Streams::StdoutAndStderr,
                               {trace, "--strict", "--output", dir.file("replay.png")});
  const auto status = child.wait(std::chrono::minutes(2));
  ASSERT_TRUE(status && testing_support::exit_code(*status) == 0) << child.output();
  auto calls = [](const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
      if (l.empty() || l[0] != '#') out.push_back(l);
    return out;
  };
  const std::vector<std::string> want = calls(testing_support::read_file(trace));
  EXPECT_GT(want.size(), 10u);
  EXPECT_EQ(calls(testing_support::read_file(again)), want);
}

INSTANTIATE_TEST_SUITE_P(Programs, ReplayTrace,
                         testing::Combine(testing::Values("tlslant", "tlmask", "StrokeCap", "TypeRoll"),
                                          testing::Values("800x600", "320x200,800x600")),
                         [](const auto& p) {
                           std::string s = std::get<0>(p.param) + "_" + std::get<1>(p.param);
                           for (char& c : s)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return s;
                         });

// --- Edits -----------------------------------------------------------------

// The trace with the first line that starts with `from` starting with `to`
// instead; its line number in *at.
std::vector<std::string> edited(std::vector<std::string> lines, const std::string& from, const std::string& to,
                                size_t* at = nullptr) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind(from, 0) == 0) {
      lines[i] = to + lines[i].substr(from.size());
      if (at) *at = i + 1;
      return lines;
    }
  ADD_FAILURE() << "no line starts with " << from;
  return lines;
}

// The world points (x, y up) where two pictures differ.
std::vector<POINTL> changes(const Image& a, const Image& b) {
  std::vector<POINTL> out;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (a.at(x, y) != b.at(x, y)) out.push_back({x, a.height - 1 - y});
  return out;
}

struct Edit {
  Image before, after;
  std::vector<POINTL> changed;
};

Edit replay_edit(const std::string& program, const std::string& from, const std::string& to) {
  const auto painted = testing_support::render(program, "800x600");
  EXPECT_EQ(painted.exit_code, 0) << painted.error;
  const Replay r = replay(edited(painted.trace.raw(), from, to), {});
  EXPECT_EQ(r.exit_code, 0) << r.error;
  Edit e{painted.image, r.image, {}};
  if (r.image.width == painted.image.width && r.image.height == painted.image.height)
    e.changed = changes(painted.image, r.image);
  return e;
}

TEST(ReplayEdit, AShearChangesThatLineAlone) {
  // The 22.5 degree line of tlslant, drawn from (100,548) in a face 23 pels
  // above and 6 below its baseline: sheared the other way, it changes
  // within that band.
  const Edit e = replay_edit("tlslant", "GpiSetCharShear (92,38)", "GpiSetCharShear (-92,38)");
  ASSERT_FALSE(e.changed.empty());
  for (const POINTL& p : e.changed) ASSERT_TRUE(p.y >= 548 - 7 && p.y <= 548 + 24) << p.x << "," << p.y;
}

// tlmask's curve k: from (0,k) to (800,k) through (266,200+k), (533,k-200).
std::vector<std::pair<double, double>> curve(int k) {
  std::vector<std::pair<double, double>> out;
  for (int i = 0; i <= 2000; ++i) {
    const double t = i / 2000.0, u = 1 - t;
    out.emplace_back(3 * u * u * t * 266 + 3 * u * t * t * 533 + t * t * t * 800,
                     u * u * u * k + 3 * u * u * t * (200 + k) + 3 * u * t * t * (k - 200) + t * t * t * k);
  }
  return out;
}

double distance(const std::vector<std::pair<double, double>>& c, POINTL p) {
  double best = 1e9;
  for (const auto& [x, y] : c) best = std::min(best, std::hypot(x - p.x, y - p.y));
  return best;
}

TEST(ReplayEdit, AColourChangesThatCurveAlone) {
  // One of tlmask's green curves, k = 250, made red. Curves drawn one after
  // another in one colour are stroked together, so the pels that change lie
  // on it or on the green curves drawn with it (within a pel and a half:
  // their anti-aliased edges), and the pels on its own centre line, where
  // the clip lets it show, turn red.
  const auto painted = testing_support::render("tlmask", "800x600");
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  size_t at = 0;
  std::vector<std::string> lines = edited(painted.trace.raw(), "GpiMove (0,250)", "GpiMove (0,250)", &at);
  ASSERT_EQ(lines[at - 2].rfind("GpiSetColor 4 -> 1", 0), 0u);  // the colour set just before the curve
  lines[at - 2] = "GpiSetColor 2 -> 1";
  const Replay r = replay(lines, {});
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const std::vector<POINTL> changed = changes(painted.image, r.image);
  ASSERT_FALSE(changed.empty());

  // The green curves drawn with it, each a GpiSetColor 4, a GpiMove (0,k)
  // and a GpiPolySpline.
  std::vector<std::vector<std::pair<double, double>>> run = {curve(250)};
  auto green = [&](int k) {
    const long move = long(at) - 1 + 3L * (k - 250);
    return move >= 1 && size_t(move) < lines.size() &&
           lines[size_t(move)].rfind("GpiMove (0," + std::to_string(k) + ")", 0) == 0 &&
           lines[size_t(move) - 1].rfind("GpiSetColor 4 -> 1", 0) == 0;
  };
  for (int k = 249; green(k); --k) run.push_back(curve(k));
  for (int k = 251; green(k); ++k) run.push_back(curve(k));
  ASSERT_GT(run.size(), 2u);
  for (const POINTL& p : changed) {
    double best = 1e9;
    for (const auto& c : run) best = std::min(best, distance(c, p));
    ASSERT_LE(best, 1.5) << p.x << "," << p.y;
  }
  const auto own = curve(250);
  size_t on_line = 0;
  for (const POINTL& p : changed) {
    if (distance(own, p) > 0.3) continue;
    const uint32_t now = r.image.world(p.x, p.y);
    EXPECT_GT((now >> 16) & 0xFF, (now >> 8) & 0xFF) << p.x << "," << p.y;  // more red than green
    ++on_line;
  }
  EXPECT_GT(on_line, 20u);
}

TEST(ReplayEdit, AWidthChangesThatFigureAlone) {
  // StrokeCap's second figure, (293,450) (400,150) (506,450) with round
  // joins and square ends 40 wide, stroked 20 wide: it reaches 27 pels
  // past its points at most, and the figures either side stay as they were.
  const auto painted = testing_support::render("StrokeCap", "800x600");
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  std::vector<std::string> lines = painted.trace.raw();
  int seen = 0;
  for (std::string& l : lines)
    if (l.rfind("GpiSetLineWidthGeom 40", 0) == 0 && ++seen == 2) l = "GpiSetLineWidthGeom 20 -> 1";
  ASSERT_EQ(seen, 3);
  const Replay r = replay(lines, {});
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const std::vector<POINTL> changed = changes(painted.image, r.image);
  ASSERT_FALSE(changed.empty());
  for (const POINTL& p : changed) ASSERT_TRUE(p.x >= 293 - 27 && p.x <= 506 + 27) << p.x << "," << p.y;
}

// --- Part way ----------------------------------------------------------------

TEST(ReplayUntil, ShowsWhatThePaintHadDrawnByThatLine) {
  const auto painted = testing_support::render("tlslant", "800x600");
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  const std::vector<std::string>& lines = painted.trace.raw();
  size_t fourth = 0;
  for (size_t i = 0, seen = 0; i < lines.size() && !fourth; ++i)
    if (lines[i].rfind("GpiCharStringAt", 0) == 0 && ++seen == 4) fourth = i + 1;
  ASSERT_GT(fourth, 0u);
  const Replay part = replay(lines, {"--until", std::to_string(fourth)});
  ASSERT_EQ(part.exit_code, 0) << part.error;
  ASSERT_EQ(part.image.pixels.size(), painted.image.pixels.size());
  // Black text on white: a paint part way is nowhere darker than the whole,
  // lighter where the later lines go, and has the first four lines.
  size_t lighter = 0, inked = 0;
  for (size_t i = 0; i < part.image.pixels.size(); ++i) {
    const uint32_t p = part.image.pixels[i], w = painted.image.pixels[i];
    for (int shift : {0, 8, 16}) ASSERT_GE((p >> shift) & 0xFF, (w >> shift) & 0xFF);
    lighter += p != w;
    inked += p != 0xFFFFFF;
  }
  EXPECT_GT(lighter, 0u);
  EXPECT_GT(inked, 0u);
}

TEST(ReplaySteps, WritesAPictureForEachDrawingCallAndAPageOfThem) {
  const auto painted = testing_support::render("StrokeCap", "400x300");
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  // StrokeCap draws: the erase, and per figure a stroked path (its lines
  // inside the bracket draw nothing) and two lines over it.
  size_t drawing = 0;
  bool in_path = false;
  for (const testing_support::Call& c : painted.trace.calls()) {
    if (c.name == "GpiBeginPath") in_path = true;
    if (c.name == "GpiEndPath") in_path = false;
    if (!in_path && (c.name == "GpiErase" || c.name == "GpiLine" || c.name == "GpiStrokePath")) ++drawing;
  }
  ASSERT_EQ(drawing, 1u + 3 * 3);
  TempDir dir;
  // A folder in one that does not exist yet: both are made.
  const std::string steps = dir.file("steps/sc");
  const Replay r = replay(painted.trace.raw(), {"--steps", steps}, &dir);
  ASSERT_EQ(r.exit_code, 0) << r.error;
  char name[32];
  for (size_t i = 1; i <= drawing; ++i) {
    (void)std::snprintf(name, sizeof name, "/step-%04zu.png", i);
    ASSERT_TRUE(exists(steps + name)) << name;
  }
  (void)std::snprintf(name, sizeof name, "/step-%04zu.png", drawing + 1);
  EXPECT_FALSE(exists(steps + name));
  // The first step is the erased client, the last the whole picture.
  const Image first = testing_support::load_png(steps + "/step-0001.png");
  for (uint32_t p : first.pixels) ASSERT_EQ(p, 0xFFFFFFu);
  (void)std::snprintf(name, sizeof name, "/step-%04zu.png", drawing);
  EXPECT_TRUE(testing_support::load_png(steps + name) == painted.image);
  const std::string index = testing_support::read_file(steps + "/index.html");
  EXPECT_NE(index.find("step-0010.png"), std::string::npos);
  EXPECT_NE(index.find("GpiStrokePath 1 0 -> 1"), std::string::npos);
}

// --- Bad input -----------------------------------------------------------------

TEST(ReplayInput, ALineThatCannotBeReadIsOneErrorNamingWhere) {
  const auto painted = testing_support::render("tlmask", "320x200");
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  const std::vector<std::string>& good = painted.trace.raw();
  struct Case {
    const char* what;
    std::function<std::vector<std::string>()> lines;
    const char* where;  // ":line:column:"
  };
  auto with = [&](const std::string& from, const std::string& to) { return [=] { return edited(good, from, to); }; };
  const Case cases[] = {
      {"an unknown call", with("GpiErase", "GpiEraseAll"),
       ":10:1: 'GpiEraseAll' is no call of the platform library: did you mean GpiErase?"},
      {"a misspelt call", with("GpiSetCharSet 1", "GpiSetCharSte 1"),
       ":13:1: 'GpiSetCharSte' is no call of the platform library: did you mean GpiSetCharSet?"},
      {"a misspelt name", with("GpiSetColor 1", "GpiSetColor CLR_BLEU"),
       ":24:13: 'CLR_BLEU' is neither a whole number nor a constant GpiSetColor takes there: did you mean CLR_BLUE?"},
      {"a name of another set", with("GpiSetClipPath 1 4", "GpiSetClipPath 1 FPATH_WINDING"),
       ":23:18: 'FPATH_WINDING' is neither"},
      {"a line without its result", with("GpiSetCharSet 1 -> 1", "GpiSetCharSet 1"), ":13:16:"},
      {"a malformed point", with("GpiMove (0,0)", "GpiMove (0,0"), ":25:9:"},
      {"one argument too many", with("GpiSetColor 1", "GpiSetColor 1 2"), ":24:15:"},
      {"one argument too few", with("GpiSetClipPath 1 4", "GpiSetClipPath 1"), ":23:17:"},
      {"a handle never made", with("GpiErase -> 1", "GpiErase -> 1 # h=ps2"), ":10:17:"},
      {"a count beyond the string", with("GpiCharStringAt (-85,35) 6", "GpiCharStringAt (-85,35) 7"), ":21:26:"},
      {"an escape the trace never writes", with("GpiQueryTextBox 6 \"Hello!\"", "GpiQueryTextBox 6 \"Hell\\q!\""),
       ":19:24:"},
      {"an absurd size", with("# tlmask pid", "# tlmask pid 1 driver offscreen size 30000x30000 dpi 96 #"), ":1:"},
      {"a drawing call before any paint",
       [&] {
         std::vector<std::string> l = good;
         l.insert(l.begin() + 2, "GpiErase -> 1");
         return l;
       },
       ":3:1:"},
  };
  for (const Case& c : cases) {
    const Replay r = replay(c.lines());
    EXPECT_EQ(r.exit_code, 2) << c.what << ": " << r.error;
    EXPECT_EQ(std::count(r.error.begin(), r.error.end(), '\n'), 1) << c.what << ": " << r.error;
    EXPECT_NE(r.error.find(c.where), std::string::npos) << c.what << ": " << r.error;
    EXPECT_FALSE(r.wrote) << c.what;
  }
}

// The trace with every number that has a name in its argument's set
// written as that name.
std::vector<std::string> named(const std::vector<std::string>& lines, size_t* replaced) {
  std::vector<std::string> out;
  for (const std::string& line : lines) {
    if (line.empty() || line[0] == '#') {
      out.push_back(line);
      continue;
    }
    const testing_support::Call c = testing_support::parse_call(testing_support::strip_comment(line));
    std::string head = c.name;
    size_t length = c.name.size();
    for (const testing_support::Argument& a : testing_support::arguments(c)) {
      length += 1 + a.token.size();
      std::string name;
      if (a.arg->set && a.arg->kind == 'L') name = tl::calls::name_of(*a.arg->set, testing_support::to_long(a.token));
      if (a.arg->set && a.arg->kind == 'F') name = tl::calls::name_of(*a.arg->set, tl::calls::read_fixed(a.token));
      *replaced += !name.empty();
      head += " " + (name.empty() ? a.token : name);
    }
    out.push_back(head + line.substr(length));
  }
  return out;
}

class NamedConstants : public testing::TestWithParam<std::string> {};

TEST_P(NamedConstants, AreReadWhereTheirNumbersAreAndReplayTheSame) {
  const auto painted = testing_support::render(GetParam(), "800x600");
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  size_t replaced = 0;
  const std::vector<std::string> lines = named(painted.trace.raw(), &replaced);
  EXPECT_GT(replaced, 3u);
  const Replay r = replay(lines);
  ASSERT_EQ(r.exit_code, 0) << r.error;
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.image == painted.image);
}

INSTANTIATE_TEST_SUITE_P(Programs, NamedConstants, testing::Values("StrokeCap", "tlmask", "tlbroad", "tlhatch"));

TEST(ReplayInput, AWarningQuotesTheWholeRecordThatDiffers) {
  const auto painted = testing_support::render("tlslant", "800x600");
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  size_t at = 0;
  const std::vector<std::string> lines =
      edited(painted.trace.raw(), "GpiSetCharBox (21.3125,21.3125)", "GpiSetCharBox (40,40)", &at);
  const Replay r = replay(lines, {});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.error.find(": GpiQueryFontMetrics returned FONTMETRICS{\"Nimbus Sans\",asc=43,desc=12,outline=1} where "
                         "the trace says FONTMETRICS{\"Nimbus Sans\",asc=23,desc=6,outline=1}\n"),
            std::string::npos)
      << r.error;
}

TEST(ReplayInput, AResultOtherThanTheTraceSaysIsAWarningOrWithStrictAnError) {
  const auto painted = testing_support::render("tlpull1", "800x600");
  ASSERT_EQ(painted.exit_code, 0) << painted.error;
  size_t at = 0;
  const std::vector<std::string> lines = edited(painted.trace.raw(), "GpiQueryTextBox 6 \"Hello!\" 5 -> 1 [(0,17)",
                                                "GpiQueryTextBox 6 \"Hello!\" 5 -> 1 [(0,20)", &at);
  const std::string said =
      "line " + std::to_string(at) +
      ": GpiQueryTextBox returned (0,17),(0,-5),(41,17)... where the trace says (0,20),(0,-5),(41,17)...";
  const Replay warned = replay(lines, {});
  EXPECT_EQ(warned.exit_code, 0);
  EXPECT_NE(warned.error.find("warning: " + said), std::string::npos) << warned.error;
  EXPECT_TRUE(warned.image == painted.image);
  const Replay strict = replay(lines, {"--strict"});
  EXPECT_EQ(strict.exit_code, 1);
  EXPECT_EQ(strict.error, "typelab-replay: " + said + "\n");
  EXPECT_FALSE(strict.wrote);
}

// A trace's memory stays within a few times its size: a string of 3 MB
// drawn, measured and followed by a comment as long replays with the
// process's data limited to 96 MB (it took 300 MB when a string was laid
// out whole). Sanitizers' own memory would not fit in the limit.
TEST(ReplayInput, LongStringsReplayWithinAFewTimesTheirSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's shadow memory counts against the limit";
#endif
  TempDir dir;
  const std::string trace = dir.file("long.trace"), png = dir.file("long.png");
  const std::string text(3'000'000, 'x');
  write_lines(
      trace, {"# tlheights pid 1 driver offscreen size 320x200 dpi 96", "WinInitialize 0 -> 1",
              "WinCreateMsgQueue 0 -> 1", "WinRegisterClass \"tlheights\" 4 0 -> 1",
              "WinCreateStdWindow 2147483648 3131 \"tlheights\" null 0 0 -> 1", "WinDefWindowProc 1 0 0 -> 0",
              "WinGetMsg 0 0 -> 1 QMSG{35,0,0}", "WinDispatchMsg QMSG{35,0,0} -> 0", "WinBeginPaint -> 1",
              "GpiErase -> 1", "GpiCharStringAt (10,100) 3000000 \"" + text + "\" -> 1 # " + text, "WinEndPaint -> 1"});
  testing_support::Child child("/bin/sh", testing_support::environment({{"TYPELAB_TRACE", std::nullopt}}),
                               dir.file("stderr.txt"), testing_support::Child::Streams::StdoutAndStderr,
                               {"-c", "ulimit -d 98304 && exec \"$0\" \"$@\"", TYPELAB_REPLAY, trace, "--output", png});
  const auto status = child.wait(std::chrono::minutes(2));
  ASSERT_TRUE(status) << "still running";
  EXPECT_EQ(testing_support::exit_code(*status), 0) << child.output();
  const Image image = testing_support::load_png(png);
  ASSERT_EQ(image.width, 320);
  EXPECT_NE(std::count(image.pixels.begin(), image.pixels.end(), 0xFFFFFFu), long(image.pixels.size()))
      << "nothing drawn";
}

}  // namespace
