// The learner's tools over a trace: the state in force at a line (--state),
// the history of a pel (--pel), the step page (--steps) and two runs
// compared (typelab-compare).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/reader.h"
#include "replay/state.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/render.h"
#include "support/surface.h"
#include "support/temp_dir.h"

namespace {

using testing_support::TempDir;

using testing_support::programs;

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

// What --dump-dom writes for text: &, < and > escaped.
std::string html_unescaped(const std::string& s) {
  std::string r = s;
  for (const auto& [from, to] : {std::pair<std::string, std::string>{"&", "&amp;"}, {"<", "&lt;"}, {">", "&gt;"}}) {
    std::string out;
    for (size_t i = 0; i < r.size(); ++i) out += r.compare(i, 1, from) == 0 ? to : r.substr(i, 1);
    r = out;
  }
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

// The numbers the comments give are read whole: blanks before them are
// skipped, the place moves past the digits, and where there is no number
// or it does not fit a long there is none and the place stays.
TEST(TraceComment, ANumberIsReadWholeOrNotAtAll) {
  const struct {
    const char* line;
    size_t at;
    std::optional<long> number;
    size_t after;
  } cases[] = {
      {"end (388,577)", 5, 388, 8},   {"end (388,577)", 9, 577, 12},    {"text   12 #", 4, 12, 9},
      {"box (-7,3)", 5, -7, 7},       {"text abc", 4, std::nullopt, 4}, {"text +3", 4, std::nullopt, 4},
      {"text -", 4, std::nullopt, 4}, {"text ", 4, std::nullopt, 4},    {"n 99999999999999999999", 1, std::nullopt, 1},
      {"7", 5, std::nullopt, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.line) + " at " + std::to_string(c.at));
    size_t at = c.at;
    EXPECT_EQ(replay::number_at(c.line, &at), c.number);
    EXPECT_EQ(at, c.after);
  }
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
          // The box and the end, then (where there is one) the face that drew it.
          EXPECT_EQ(line.substr(at + 5, want.size()), want);
          const std::string after = line.substr(std::min(line.size(), at + 5 + want.size()));
          EXPECT_TRUE(after.empty() || after.rfind(" face ", 0) == 0) << after;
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
  EXPECT_NE(good.output.find("character shear        (70,70)  (line 24)"), std::string::npos) << good.output;
  for (const char* bad : {"100000", "0", "x"}) {
    const Ran r = run(TYPELAB_REPLAY, {trace, "--state", bad}, dir);
    EXPECT_EQ(r.exit_code, 2) << bad;
    EXPECT_EQ(r.output.find("typelab-replay: "), 0u) << r.output;
  }
  EXPECT_EQ(files_in(dir.path()), std::vector<std::string>{"output.txt"});
}

// --- The history of a pel, and the step pictures -------------------------

// The calls tlslant makes that draw.
bool draws(const std::string& name) { return name == "GpiErase" || name == "GpiCharStringAt"; }

// tlslant at 800x600 in the machine's fonts, its trace written to dir.
struct Slant {
  testing_support::Render painted;
  std::string trace;
};
Slant slant(TempDir& dir) {
  Slant s{testing_support::render("tlslant", "800x600"), dir.file("tlslant.trace")};
  std::ofstream(s.trace) << joined(s.painted.trace.raw());
  return s;
}

// The unit edges between changed and unchanged pels of two pictures, as
// "x y h" and "x y v" from the top-left corner.
std::set<std::string> changed_edges(const testing_support::Image& a, const testing_support::Image& b) {
  auto changed = [&](int x, int y) {
    return x >= 0 && y >= 0 && x < b.width && y < b.height && a.at(x, y) != b.at(x, y);
  };
  std::set<std::string> edges;
  for (int y = 0; y <= b.height; ++y)
    for (int x = 0; x <= b.width; ++x) {
      if (x < b.width && changed(x, y - 1) != changed(x, y))
        edges.insert(std::to_string(x) + " " + std::to_string(y) + " h");
      if (y < b.height && changed(x - 1, y) != changed(x, y))
        edges.insert(std::to_string(x) + " " + std::to_string(y) + " v");
    }
  return edges;
}

// The unit edges an outline path ("M3 4h2M5 6v1") draws.
std::set<std::string> path_edges(const std::string& d) {
  std::set<std::string> edges;
  std::istringstream in(d);
  char m = 0, dir = 0;
  int x = 0, y = 0, n = 0;
  while (in >> m >> x >> y >> dir >> n)
    for (int i = 0; i < n; ++i)
      edges.insert(dir == 'h' ? std::to_string(x + i) + " " + std::to_string(y) + " h"
                              : std::to_string(x) + " " + std::to_string(y + i) + " v");
  return edges;
}

TEST(PelHistory, NamesTheCallsThatChangedAPelAsTheStepPicturesShowThem) {
  TempDir dir;
  const Slant s = slant(dir);
  ASSERT_EQ(s.painted.exit_code, 0) << s.painted.error;
  const std::string steps = dir.file("steps");
  ASSERT_EQ(run(TYPELAB_REPLAY, {s.trace, "--steps", steps, "--output", dir.file("out.png")}, dir).exit_code, 0);
  const replay::Trace trace = replay::read_trace(joined(s.painted.trace.raw()));
  std::vector<size_t> drawn;  // the lines of the steps, in order
  for (const replay::Call& c : trace.calls)
    if (draws(c.name)) drawn.push_back(c.line);
  auto picture = [&](size_t i) {
    char name[32];
    // A size_t in 32 characters: always fits.
    (void)std::snprintf(name, sizeof name, "/step-%04zu.png", i);
    return testing_support::load_png(steps + name);
  };

  // A pel the first string inks, and one no string reaches: the history
  // names the string's line, or the erase alone, and the colours of the
  // step pictures on either side of each change.
  const replay::Call* first_text = nullptr;
  for (const replay::Call& c : trace.calls)
    if (c.name == "GpiCharStringAt" && !first_text) first_text = &c;
  ASSERT_NE(first_text, nullptr);
  const size_t text_step = size_t(std::find(drawn.begin(), drawn.end(), first_text->line) - drawn.begin()) + 1;
  const testing_support::Image before = picture(text_step - 1), after = picture(text_step);
  POINTL inked{-1, -1};
  for (int y = 0; y < after.height && inked.x < 0; ++y)
    for (int x = 0; x < after.width && inked.x < 0; ++x)
      if (after.at(x, y) != before.at(x, y) && after.at(x, y) < 0x404040) inked = {x, after.height - 1 - y};
  ASSERT_GE(inked.x, 0);
  struct Case {
    POINTL pel;
    std::vector<size_t> lines;
  };
  for (const Case& c : {Case{inked, {drawn[0], first_text->line}}, Case{{2, 2}, {drawn[0]}}}) {
    const std::string pel = std::to_string(c.pel.x) + "," + std::to_string(c.pel.y);
    SCOPED_TRACE(pel);
    const Ran r = run(TYPELAB_REPLAY, {s.trace, "--pel", pel}, dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    std::istringstream out(r.output);
    std::string head, row;
    std::getline(out, head);
    for (size_t line : c.lines) {
      ASSERT_TRUE(std::getline(out, row)) << r.output;
      const size_t step = size_t(std::find(drawn.begin(), drawn.end(), line) - drawn.begin()) + 1;
      char colours[32];
      // Two 32-bit values in hex: always fit.
      (void)std::snprintf(colours, sizeof colours, "%06X -> %06X", picture(step - 1).world(c.pel.x, c.pel.y),
                          picture(step).world(c.pel.x, c.pel.y));
      EXPECT_EQ(row.rfind("line " + std::to_string(line) + ": " + colours, 0), 0u) << row;
      if (line == first_text->line) {
        EXPECT_NE(row.find(" string 1: GpiCharStringAt "), std::string::npos) << row;
      }
    }
    EXPECT_FALSE(std::getline(out, row)) << r.output;
  }

  // Bad input: one line, exit 2, and no folder of steps left behind.
  const std::string tmp = dir.file("tmp");
  ASSERT_EQ(mkdir(tmp.c_str(), 0700), 0);
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {s.trace, "--pel", "800,10"}, {s.trace, "--pel", "10,600"}, {s.trace, "--pel", "10"}}) {
    testing_support::Child child(TYPELAB_REPLAY, testing_support::environment({{"TMPDIR", tmp}}), dir.file("e.txt"),
                                 testing_support::Child::Streams::StdoutAndStderr, args);
    const auto status = child.wait(std::chrono::minutes(1));
    ASSERT_TRUE(status);
    EXPECT_EQ(testing_support::exit_code(*status), 2) << args[2];
    EXPECT_EQ(child.output().rfind("typelab-replay: ", 0), 0u) << child.output();
    EXPECT_TRUE(files_in(tmp).empty()) << args[2];
  }
}

// The step page in headless Chromium: every step shows its picture, the
// outline runs exactly along the pels the step changed, and the source
// pane marks the line the trace names.
TEST(StepPage, ShowsEachStepsPictureChangedPelsAndSourceLineInChromium) {
  TempDir dir;
  const Slant s = slant(dir);
  ASSERT_EQ(s.painted.exit_code, 0) << s.painted.error;
  const std::string steps = dir.file("steps");
  const Ran made = run(TYPELAB_REPLAY, {s.trace, "--steps", steps, "--output", dir.file("out.png")}, dir);
  ASSERT_EQ(made.exit_code, 0) << made.output;

  // The page with a check that walks every step once the page has loaded
  // and reports what each showed, in a <pre> that --dump-dom prints.
  std::string page = testing_support::read_file(steps + "/index.html");
  const size_t end = page.rfind("</body>");
  ASSERT_NE(end, std::string::npos);
  page.insert(end, R"(<pre id="report"></pre><script>
window.addEventListener('load', async () => {
  const pic = document.getElementById('pic'), lines = [];
  for (let i = 0; i < steps.length; i++) {
    show(i);
    if (!pic.complete) await new Promise(r => { pic.onload = r; pic.onerror = r; });
    const here = document.querySelector('#code .here');
    lines.push([i + 1, pic.naturalWidth, pic.naturalHeight, document.getElementById('where').textContent,
                here ? here.textContent.slice(7, -1) : '', document.getElementById('outline').getAttribute('d'),
                [...document.querySelectorAll('#state tr.changed td:first-child')].map(td => td.textContent).join(',')].join('\t'));
  }
  document.getElementById('report').textContent = lines.join('\n');
  document.body.dataset.checked = 'yes';
});
</script>
)");
  std::ofstream(steps + "/check.html") << page;
  std::vector<std::string> args = {"--headless",
                                   "--disable-gpu",
                                   "--disable-quic",
                                   "--no-first-run",
                                   "--disable-background-networking",
                                   "--disable-component-update",
                                   "--disable-sync",
                                   "--allow-file-access-from-files",
                                   "--virtual-time-budget=20000",
                                   "--user-data-dir=" + dir.file("profile"),
                                   "--dump-dom",
                                   "file://" + steps + "/check.html"};
  if (geteuid() == 0) args.insert(args.begin(), "--no-sandbox");
  testing_support::Child chromium("/usr/bin/chromium", testing_support::environment({}), dir.file("chromium.txt"),
                                  testing_support::Child::Streams::StdoutAndStderr, args);
  const auto status = chromium.wait(std::chrono::minutes(2));
  ASSERT_TRUE(status) << "chromium did not finish";
  const std::string dom = testing_support::read_file(dir.file("chromium.txt"));
  ASSERT_NE(dom.find("data-checked=\"yes\""), std::string::npos) << chromium.output();
  const size_t from = dom.find("<pre id=\"report\">") + 17, to = dom.find("</pre>", from);
  std::istringstream report(dom.substr(from, to - from));

  const std::vector<std::string>& raw = s.painted.trace.raw();
  const replay::Trace trace = replay::read_trace(joined(raw));
  std::vector<size_t> drawn;
  for (const replay::Call& c : trace.calls)
    if (draws(c.name)) drawn.push_back(c.line);
  size_t seen = 0;
  std::vector<std::string> changed;  // by step, the state items marked
  testing_support::Image before = testing_support::load_png(steps + "/step-0000.png");
  for (std::string row; std::getline(report, row); ++seen) {
    std::vector<std::string> f;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, '\t');) f.push_back(cell);
    if (f.size() == 6) f.push_back("");  // no item changed
    ASSERT_EQ(f.size(), 7u) << row;
    SCOPED_TRACE("step " + f[0]);
    ASSERT_LT(seen, drawn.size());
    char name[32];
    // A size_t in 32 characters: always fits.
    (void)std::snprintf(name, sizeof name, "/step-%04zu.png", seen + 1);
    const testing_support::Image after = testing_support::load_png(steps + name);
    EXPECT_EQ(f[1] + "x" + f[2], std::to_string(after.width) + "x" + std::to_string(after.height));
    EXPECT_EQ(path_edges(f[5]), changed_edges(before, after));
    const std::string& line = raw[drawn[seen] - 1];
    const std::string site =
        line.substr(line.find(" # at ") + 6, line.find(' ', line.find(" # at ") + 6) - line.find(" # at ") - 6);
    EXPECT_EQ(f[3], site);
    std::istringstream source(
        testing_support::read_file(std::string(TYPELAB_SOURCE_DIR) + "/" + site.substr(0, site.find(':'))));
    std::string text;
    for (long n = std::stol(site.substr(site.find(':') + 1)); n > 0 && std::getline(source, text);) --n;
    EXPECT_EQ(f[4], html_unescaped(text));
    changed.push_back(f[6]);
    before = after;
  }
  EXPECT_EQ(seen, drawn.size());
  // The state pane marks what changed since the step before: the second
  // string follows a new shear, the last one a shear refused (the 360.0
  // line's), so its shear is the 337.5 line's.
  ASSERT_GE(changed.size(), 3u);
  EXPECT_NE(changed[2].find("character shear"), std::string::npos) << changed[2];
  EXPECT_EQ(changed.back().find("character shear"), std::string::npos) << changed.back();
  EXPECT_NE(changed.back().find("current position"), std::string::npos) << changed.back();
}

// --- Two runs compared ------------------------------------------------------

// The README's alias file, from its "Choosing fonts" section.
std::string readme_alias_file() {
  const std::string readme = testing_support::read_file(std::string(TYPELAB_SOURCE_DIR) + "/README.md");
  const size_t open = readme.find("```xml\n", readme.find("\n## Choosing fonts"));
  if (open == std::string::npos) return "";
  return readme.substr(open + 7, readme.find("```", open + 7) - open - 7);
}

// The text boxes a trace's strings give in their comments, as corners
// (top left, bottom left, top right, bottom right).
std::vector<std::vector<POINTL>> text_boxes(const std::vector<std::string>& lines) {
  std::vector<std::vector<POINTL>> boxes;
  for (const std::string& l : lines) {
    const size_t at = l.find(" box (");
    if (l.rfind("GpiCharStringAt ", 0) != 0 || at == std::string::npos) continue;
    // "(x,y),(x,y),(x,y),(x,y)" after " box".
    size_t i = at + 5;
    auto next_is = [&](char ch) { return i < l.size() && l[i++] == ch; };
    std::vector<POINTL> c;
    while (c.size() < 4 && (c.empty() || next_is(',')) && next_is('(')) {
      const std::optional<long> x = replay::number_at(l, &i);
      if (!x || !next_is(',')) break;
      const std::optional<long> y = replay::number_at(l, &i);
      if (!y || !next_is(')')) break;
      c.push_back({LONG(*x), LONG(*y)});
    }
    if (c.size() == 4) boxes.push_back(c);
  }
  return boxes;
}

// Whether world point p lies within `margin` pels of the box.
bool near_box(const std::vector<POINTL>& c, POINTL p, int margin) {
  const POINTL ring[4] = {c[0], c[2], c[3], c[1]};
  for (int dx = -margin; dx <= margin; ++dx)
    for (int dy = -margin; dy <= margin; ++dy) {
      int pos = 0, neg = 0;
      for (int k = 0; k < 4; ++k) {
        const POINTL a = ring[k], b = ring[(k + 1) % 4];
        const long cross = long(b.x - a.x) * (p.y + dy - a.y) - long(b.y - a.y) * (p.x + dx - a.x);
        pos += cross > 0;
        neg += cross < 0;
      }
      if (pos == 0 || neg == 0) return true;
    }
  return false;
}

// The difference pane of a compare picture: its third, after two gaps.
testing_support::Image difference_pane(const testing_support::Image& all, int width) {
  testing_support::Image d;
  d.width = width;
  d.height = all.height;
  const int from = all.width - width;
  for (int y = 0; y < all.height; ++y)
    for (int x = 0; x < width; ++x) d.pixels.push_back(all.at(from + x, y));
  return d;
}

TEST(Compare, ATraceAgainstItselfHasNoDifference) {
  TempDir dir;
  const Slant s = slant(dir);
  const Ran r = run(TYPELAB_COMPARE, {s.trace, s.trace, "--output", dir.file("same.png")}, dir);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find(
                "calls that differ: 0, only in A: 0, only in B: 0; strings whose boxes moved: 0; pels that differ: 0"),
            std::string::npos)
      << r.output;
  const testing_support::Image all = testing_support::load_png(dir.file("same.png"));
  ASSERT_EQ(all.width, 3 * 800 + 2 * 8);
  for (uint32_t p : difference_pane(all, 800).pixels) ASSERT_EQ(p, 0xFFFFFFu);
}

// The README's edit of tlslant's trace: that line is the one difference,
// and the 45-degree string's box the one that moved.
TEST(Compare, AnEditedLineIsTheOneDifferenceAndItsStringsBoxMoved) {
  TempDir dir;
  const Slant s = slant(dir);
  std::vector<std::string> lines = s.painted.trace.raw();
  size_t edited = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("GpiSetCharShear (70,70) -> 1", 0) == 0) {
      lines[i].replace(0, 28, "GpiSetCharShear (70,-70) -> 1");
      edited = i + 1;
    }
  ASSERT_GT(edited, 0u);
  std::ofstream(dir.file("edited.trace")) << joined(lines);
  const Ran r = run(TYPELAB_COMPARE, {s.trace, dir.file("edited.trace"), "--output", dir.file("c.png")}, dir);
  EXPECT_EQ(r.exit_code, 1) << r.output;
  const std::string n = std::to_string(edited);
  EXPECT_NE(r.output.find("first difference: A line " + n + ", B line " + n + "\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("  argument 1: (70,70) -> (70,-70)\n"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\ncalls that differ: 1, only in A: 0, only in B: 0; strings whose boxes moved: 1;"),
            std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("  string 3 (A:" + std::to_string(edited + 1) + ", B:" + std::to_string(edited + 1) +
                          ") \"Character Shear (45.0) degrees\": "),
            std::string::npos)
      << r.output;
}

// The README's alias file, tlslant run with and without it: every pel that
// differs lies in a string's text box of one run or the other.
TEST(Compare, AnotherFontChangesTheTextBoxesAlone) {
  TempDir dir;
  const std::string conf = dir.file("my-fonts.conf");
  std::ofstream(conf) << readme_alias_file();
  const testing_support::Env env = {{"FONTCONFIG_FILE", conf}, {"XDG_CACHE_HOME", dir.file("cache")}};
  const testing_support::Render plain = testing_support::render("tlslant", "800x600"),
                                aliased = testing_support::render("tlslant", "800x600", 96, env);
  ASSERT_EQ(aliased.exit_code, 0) << aliased.error;
  const Ran r = run(TYPELAB_COMPARE,
                    {"tlslant", "tlslant,FONTCONFIG_FILE=" + conf + ",XDG_CACHE_HOME=" + dir.file("cache"), "--output",
                     dir.file("fonts.png")},
                    dir);
  EXPECT_EQ(r.exit_code, 1) << r.output;
  EXPECT_NE(r.output.find("DejaVu Sans"), std::string::npos) << r.output;
  std::vector<std::vector<POINTL>> boxes = text_boxes(plain.trace.raw());
  for (const auto& b : text_boxes(aliased.trace.raw())) boxes.push_back(b);
  ASSERT_EQ(boxes.size(), 2 * 17u);
  const testing_support::Image diff = difference_pane(testing_support::load_png(dir.file("fonts.png")), 800);
  size_t differ = 0;
  for (int y = 0; y < diff.height; ++y)
    for (int x = 0; x < diff.width; ++x) {
      if (diff.at(x, y) == 0xFFFFFFu) continue;
      ++differ;
      const POINTL p{x, diff.height - 1 - y};
      ASSERT_TRUE(std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) { return near_box(b, p, 2); }))
          << "(" << p.x << "," << p.y << ") differs outside every text box";
    }
  EXPECT_GT(differ, 0u);
}

TEST(Compare, RefusesTwoProgramsAndUnreadableInputWithOneLine) {
  TempDir dir;
  const Slant s = slant(dir);
  const std::string other = std::string(TYPELAB_SOURCE_DIR) + "/docs/traces/tlturn.trace";
  std::ofstream(dir.file("bad.trace")) << "# tlslant pid 1 driver offscreen size 8x6 dpi 96\nGpiNoSuchCall 1 -> 1\n";
  struct Case {
    std::vector<std::string> args;
    std::string says;
  };
  for (const Case& c : {Case{{s.trace, other}, "two programs do not compare"},
                        Case{{s.trace, dir.file("bad.trace")}, "bad.trace:2:1: "},
                        Case{{s.trace, dir.file("missing.trace")}, "neither a trace nor a program"}}) {
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"--output", dir.file("out.png")});
    const Ran r = run(TYPELAB_COMPARE, args, dir);
    EXPECT_EQ(r.exit_code, 2) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  for (const std::string& f : files_in(dir.path())) EXPECT_TRUE(f.find("out") != 0 || f == "output.txt") << f;
}

// The README's compare picture, made again as ./typelab pictures makes it
// (cmake/lab_pictures.cmake), matches the committed one: each channel
// within 8 levels, as anti-aliasing may differ.
TEST(LabPictures, TheComparePictureMatchesTheCommittedOne) {
  TempDir dir;
  const std::string source = TYPELAB_SOURCE_DIR;
  std::string trace = testing_support::read_file(source + "/docs/traces/tlslant.trace");
  const size_t at = trace.find("\nGpiSetCharShear (70,70) -> 1");
  ASSERT_NE(at, std::string::npos);
  trace.replace(at, 29, "\nGpiSetCharShear (70,-70) -> 1");
  std::ofstream(dir.file("tlslant-edited.trace")) << trace;
  testing_support::Child child(
      TYPELAB_COMPARE,
      testing_support::environment({{"TYPELAB_TRACE", std::nullopt},
                                    {"HOME", dir.path()},
                                    {"XDG_CONFIG_HOME", dir.file("config")},
                                    {"XDG_CACHE_HOME", dir.file("cache")},
                                    {"FONTCONFIG_FILE", source + "/docs/pictures/fonts.conf"}}),
      dir.file("output.txt"), testing_support::Child::Streams::StdoutAndStderr,
      {source + "/docs/traces/tlslant.trace", dir.file("tlslant-edited.trace"), "--output", dir.file("made.png")});
  const auto status = child.wait(std::chrono::minutes(1));
  ASSERT_TRUE(status);
  EXPECT_EQ(testing_support::exit_code(*status), 1) << child.output();
  const testing_support::Image made = testing_support::load_png(dir.file("made.png")),
                               committed = testing_support::load_png(source + "/docs/pictures/lab/tlslant-compare.png");
  ASSERT_EQ(made.width, committed.width);
  ASSERT_EQ(made.height, committed.height);
  for (size_t i = 0; i < made.pixels.size(); ++i)
    for (int shift : {16, 8, 0})
      ASSERT_LE(std::abs(int((made.pixels[i] >> shift) & 0xFF) - int((committed.pixels[i] >> shift) & 0xFF)), 8)
          << "pel " << i % size_t(made.width) << "," << i / size_t(made.width);
}

}  // namespace
