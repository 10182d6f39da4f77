// What the trace file holds beyond the calls (the run's header, the names
// of constants), what becomes of a trace that cannot be written, and the
// annotated pictures of TYPELAB_ANNOTATE.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "calls/calls.h"
#include "calls/format.h"
#include "gpi/annotate.h"
#include "support/process.h"
#include "support/programs.h"
#include "support/render.h"
#include "support/surface.h"
#include "support/temp_dir.h"
#include "support/trace.h"

namespace {

using testing_support::Image;
using testing_support::render;
using testing_support::TempDir;
using testing_support::Trace;

// Counts newline characters, so a count of 1 also means that the message ends its line.
size_t count_lines(const std::string& text) { return size_t(std::count(text.begin(), text.end(), '\n')); }

// Text after the last newline is dropped, so only finished lines are returned.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::string text = testing_support::read_file(path), line;
  for (char c : text) {
    if (c != '\n') {
      line += c;
      continue;
    }
    lines.push_back(line);
    line.clear();
  }
  return lines;
}

// Several paints, so the trace is larger than a pipe holds.
constexpr const char* kSizes = "800x600,801x600,802x600,803x600,804x600,805x600";

// Two ways for a write to fail: a device that is always full, and a pipe whose reader has gone.
// Both must end in exit code 1 and a single line on the error output that gives the system's
// reason.
TEST(TraceFile, AWriteThatFailsEndsTheProgramWithOneLine) {
  auto full = render("tlheights", "320x200", 96, {{"TYPELAB_TRACE", "/dev/full"}});
  EXPECT_EQ(full.exit_code, 1);
  EXPECT_EQ(count_lines(full.error), 1u) << full.error;
  EXPECT_NE(full.error.find("'/dev/full'"), std::string::npos) << full.error;
  EXPECT_NE(full.error.find("No space left on device"), std::string::npos) << full.error;

  // A FIFO whose reader goes after a few bytes: the program waits for the
  // reader to open it, then fails on a write rather than dying of SIGPIPE.
  TempDir dir;
  const std::string fifo = dir.file("trace.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO blocks until the other end is opened too, so the reader needs its own thread
  // while render runs the program.
  std::thread reader([&] {
    int fd = open(fifo.c_str(), O_RDONLY);
    char some[16];
    if (fd >= 0) {
      (void)!read(fd, some, sizeof some);
      // With the only reader closed, later writes fail with a broken pipe. The trace must be
      // larger than the pipe's buffer, or the program could finish writing before it noticed.
      close(fd);
    }
  });
  auto piped = render("tlheights", kSizes, 96, {{"TYPELAB_TRACE", fifo}});
  // Joined before any check, since destroying a thread that is still joinable ends the whole test
  // program.
  reader.join();
  EXPECT_EQ(piped.exit_code, 1) << piped.error;  // a signal would give 128 and more
  EXPECT_EQ(count_lines(piped.error), 1u) << piped.error;
  EXPECT_NE(piped.error.find("Broken pipe"), std::string::npos) << piped.error;
}

TEST(TraceFile, EachRunBeginsWithOneHeaderLine) {
  TempDir dir;
  const std::string path = dir.file("trace.txt");
  for (int run = 0; run < 2; ++run) {
    auto r = render("tlheights", "320x200", 120, {{"TYPELAB_TRACE", path}});
    ASSERT_EQ(r.exit_code, 0) << r.error;
  }
  // Both runs appended to one file: a header each, first in its run, with
  // its own process id. The other comment lines list faces.
  std::vector<std::string> lines = file_lines(path), headers;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind("#", 0) != 0 || lines[i].rfind("# face ", 0) == 0) continue;
    headers.push_back(lines[i]);
    ASSERT_LT(i + 1, lines.size());
    EXPECT_EQ(testing_support::without_site(lines[i + 1]), "WinInitialize 0 -> 1");
  }
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(lines[0], headers[0]);
  const std::string prefix = "# tlheights pid ", facts = " driver offscreen size 320x200 dpi 120";
  std::vector<long> pids;
  for (const std::string& h : headers) {
    ASSERT_EQ(h.rfind(prefix, 0), 0u) << h;
    ASSERT_GT(h.size(), prefix.size() + facts.size()) << h;
    EXPECT_EQ(h.substr(h.size() - facts.size()), facts) << h;
    pids.push_back(std::stol(h.substr(prefix.size())));
  }
  EXPECT_GT(pids[0], 0);
  EXPECT_NE(pids[0], pids[1]);
}

TEST(TraceFile, NumbersThatStandForConstantsAreNamedInAComment) {
  auto r = render("StrokeCap", "320x200");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const std::vector<std::string> raw = testing_support::without_sites(r.trace.raw());
  for (const char* want : {
           "WinRegisterClass \"StrokeCap\" 4 0 -> 1 # CS_SIZEREDRAW",
           // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one line, in two
           "WinCreateStdWindow 2147483648 3131 \"StrokeCap\" null 0 0 -> 1 # WS_VISIBLE "
           "FCF_TITLEBAR|FCF_SYSMENU|FCF_SIZEBORDER|FCF_MINBUTTON|FCF_MAXBUTTON|FCF_SHELLPOSITION|FCF_TASKLIST",
           "WinDefWindowProc 1 0 0 -> 0 # WM_CREATE",
           "WinGetMsg 0 0 -> 1 QMSG{35,0,0} # WM_PAINT",
           "WinDispatchMsg QMSG{35,0,0} -> 0 # WM_PAINT",
           "WinGetMsg 0 0 -> 0 QMSG{42,0,0} # WM_QUIT",
           "GpiSetColor 8 -> 1 # CLR_DARKGRAY",
           "GpiSetLineEnd 3 -> 1 # LINEEND_ROUND",
           "GpiSetLineJoin 3 -> 1 # LINEJOIN_MITRE",
       })
    EXPECT_NE(std::find(raw.begin(), raw.end(), want), raw.end()) << want;

  // A pattern, and numbers with no name: no comment at all.
  testing_support::TraceCapture capture;
  {
    testing_support::MemoryPS ps;
    GpiSetPattern(ps.hps(), PATSYM_DIAGHATCH);
    GpiSetColor(ps.hps(), 99);
    GpiSetLineEnd(ps.hps(), 7);
  }
  EXPECT_EQ(testing_support::without_sites(capture.read().raw()),
            (std::vector<std::string>{"GpiSetPattern 19 -> 1 # PATSYM_DIAGHATCH",
                                      "GpiSetColor 99 -> 0 # refused: no colour 99 in the table",
                                      "GpiSetLineEnd 7 -> 0 # refused: no line end 7"}));
}

// The words of a line's trailing comment, split at blanks.
std::vector<std::string> comment_words(const std::string& raw) {
  std::vector<std::string> words;
  const std::string comment = raw.substr(testing_support::strip_comment(raw).size());
  std::string w;
  for (char c : comment + " ") {
    if (c != ' ') {
      w += c;
    } else if (!w.empty()) {
      words.push_back(w);
      w.clear();
    }
  }
  return words;
}

// Every argument of a set of constants whose value has a name, in every
// line of `raw`, with that name missing from the line's comment.
std::vector<std::string> unnamed_arguments(const std::vector<std::string>& raw) {
  std::vector<std::string> out;
  for (const std::string& line : raw) {
    if (line.empty() || line[0] == '#') continue;
    const std::vector<std::string> words = comment_words(line);
    for (const testing_support::Argument& a :
         arguments(testing_support::parse_call(testing_support::strip_comment(line)))) {
      if (!a.arg->set) continue;
      const long v = a.arg->kind == 'F' ? long(tl::calls::read_fixed(a.token)) : testing_support::to_long(a.token);
      const std::string name = tl::calls::name_of(*a.arg->set, v);
      if (!name.empty() && std::find(words.begin(), words.end(), name) == words.end())
        out.push_back(line + "  (" + name + ")");
    }
  }
  return out;
}

using testing_support::programs;

TEST(TraceFile, EveryEnumeratedArgumentOfEveryProgramIsNamed) {
  const std::vector<std::string> all = programs();
  ASSERT_FALSE(all.empty());
  std::set<std::string> sets_seen;
  for (const std::string& program : all) {
    SCOPED_TRACE(program);
    auto r = render(program, "800x600");
    ASSERT_EQ(r.exit_code, 0) << r.error;
    EXPECT_EQ(unnamed_arguments(r.trace.raw()), std::vector<std::string>{});
    for (const testing_support::Call& c : r.trace.calls())
      for (const testing_support::Argument& a : arguments(c))
        if (a.arg->set) sets_seen.insert(a.arg->set->id);
  }
  // The programs between them pass an argument of most sets.
  for (const char* set : {"wm", "cs", "ws", "fcf", "caps", "cvtc", "lcid", "clr", "lineend", "linejoin", "linewidth",
                          "fpath", "scp", "mpath", "patsym"})
    EXPECT_TRUE(sets_seen.count(set)) << set;

  // The check itself finds a name left out.
  EXPECT_EQ(unnamed_arguments({"GpiFillPath 1 0 -> 1", "GpiSetColor 99 -> 0"}),
            std::vector<std::string>{"GpiFillPath 1 0 -> 1  (FPATH_ALTERNATE)"});
}

TEST(TraceFile, CapabilitiesSpacesAndRefusalsAreNamedInAComment) {
  auto r = render("tlslant", "320x200");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const std::vector<std::string> raw = testing_support::without_sites(r.trace.raw());
  for (const char* want : {
           "DevQueryCaps 37 1 -> 1 [96] # CAPS_HORIZONTAL_FONT_RES",
           "DevQueryCaps 38 1 -> 1 [96] # CAPS_VERTICAL_FONT_RES",
           "GpiSetCharShear (100,0) -> 0 # refused: a shear with y 0",
           "GpiSetCharShear (99,0) -> 0 # refused: a shear with y 0",
       })
    EXPECT_NE(std::find(raw.begin(), raw.end(), want), raw.end()) << want;
  const auto converts = r.trace.calls("GpiConvert");
  ASSERT_FALSE(converts.empty());
  for (const auto& c : converts) {
    const auto at = std::find_if(raw.begin(), raw.end(), [&](const std::string& l) { return l.rfind(c.line, 0) == 0; });
    ASSERT_NE(at, raw.end());
    EXPECT_EQ(at->substr(c.line.size()), " # CVTC_DEVICE -> CVTC_PAGE");
  }

  // Window services say why too.
  testing_support::TraceCapture capture;
  WinEndPaint(NULLHANDLE);
  WinPostMsg(NULLHANDLE, WM_CLOSE, 0, 0);
  EXPECT_EQ(testing_support::without_sites(capture.read().raw()),
            (std::vector<std::string>{"WinEndPaint -> 0 # h=null refused: not a space WinBeginPaint gave",
                                      "WinPostMsg 41 0 0 -> 0 # h=null WM_CLOSE refused: not a window"}));
}

TEST(TraceFile, EachStringDrawnGivesItsNumberTextBoxAndEndInAComment) {
  testing_support::TraceCapture capture;
  POINTL box[TXTBOX_COUNT];
  {
    testing_support::MemoryPS ps;
    const POINTL shear{1, 2};
    ASSERT_TRUE(GpiSetCharShear(ps.hps(), &shear));
    ASSERT_TRUE(GpiQueryTextBox(ps.hps(), 5, "Hello", TXTBOX_COUNT, box));
    const POINTL at{10, 20}, again{30, 40};
    ASSERT_EQ(GpiCharStringAt(ps.hps(), &at, 5, "Hello"), GPI_OK);
    ASSERT_EQ(GpiCharStringAt(ps.hps(), &again, 2, "He"), GPI_OK);
  }
  const std::vector<std::string> raw = testing_support::without_sites(capture.read().raw());
  ASSERT_EQ(raw.size(), 4u);
  auto p = [](LONG x, LONG y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; };
  std::string corners;
  for (int i = 0; i < 4; ++i) corners += (i ? "," : "") + p(10 + box[i].x, 20 + box[i].y);
  const std::string want = "GpiCharStringAt (10,20) 5 \"Hello\" -> 1 # text 1 box " + corners + " end " +
                           p(10 + box[TXTBOX_CONCAT].x, 20 + box[TXTBOX_CONCAT].y) + " face \"";
  EXPECT_EQ(raw[2].substr(0, want.size()), want);
  EXPECT_EQ(raw[3].rfind("GpiCharStringAt (30,40) 2 \"He\" -> 1 # text 2 box (", 0), 0u) << raw[3];
}

// Every line a program's source made names that source: the file, relative
// to the source root, holds the call's name on the line named, and each
// program's own folder makes some of its calls; a call made here names
// this file.
TEST(TraceFile, EachCallNamesTheSourceLineThatMadeIt) {
  for (const std::string& program : programs()) {
    SCOPED_TRACE(program);
    auto r = render(program, "320x200");
    ASSERT_EQ(r.exit_code, 0) << r.error;
    size_t own = 0;
    for (const std::string& line : r.trace.raw()) {
      if (line.rfind("#", 0) == 0) continue;
      const size_t at = line.find(" # at ");
      ASSERT_NE(at, std::string::npos) << line;
      const std::string site = line.substr(at + 6, line.find(' ', at + 6) - at - 6);
      const size_t colon = site.rfind(':');
      ASSERT_NE(colon, std::string::npos) << line;
      const std::string file = site.substr(0, colon);
      std::istringstream source(testing_support::read_file(std::string(TYPELAB_SOURCE_DIR) + "/" + file));
      std::string text;
      for (long n = std::stol(site.substr(colon + 1)); n > 0 && std::getline(source, text);) --n;
      EXPECT_NE(text.find(line.substr(0, line.find(' ')) + "("), std::string::npos) << line << "\n" << text;
      own += file.find("shell/") != 0;
    }
    EXPECT_GT(own, 0u);
  }
  testing_support::TraceCapture capture;
  const int line = __LINE__ + 1;
  GpiErase(NULLHANDLE);
  EXPECT_EQ(capture.read().raw(),
            std::vector<std::string>{"GpiErase -> 0 # at tests/unit/trace_output_test.cpp:" + std::to_string(line) +
                                     " h=null refused: not a presentation space"});
}

// A # starts a comment only outside a quoted string. The second call holds an escaped quote and an
// escaped backslash, so a reader that took \" for the end of the string would cut the line at the
// first # inside it.
TEST(TraceReader, LeavesOutCommentsButNotTextThatLooksLikeOne) {
  Trace t({"# tlslant pid 7 driver offscreen size 8x6 dpi 96", "GpiCharStringAt (1,2) 5 \"a # b\" -> 1 # a note",
           "GpiCharStringAt (1,2) 9 \"\\\" # \\\\ # \" -> 1", "GpiSetColor 2 -> 1 # CLR_RED"});
  EXPECT_EQ(t.lines(),
            (std::vector<std::string>{"GpiCharStringAt (1,2) 5 \"a # b\" -> 1",
                                      "GpiCharStringAt (1,2) 9 \"\\\" # \\\\ # \" -> 1", "GpiSetColor 2 -> 1"}));
  ASSERT_EQ(t.calls().size(), 3u);
  EXPECT_EQ(testing_support::text(t.calls()[0].arg(2)), "a # b");
  EXPECT_EQ(testing_support::text(t.calls()[1].arg(2)), "\" # \\ # ");
  // The note after the result is not taken for data the call wrote back.
  EXPECT_TRUE(t.calls()[0].out.empty());
  EXPECT_EQ(t.raw().size(), 4u);
}

// --- TYPELAB_ANNOTATE ---------------------------------------------------------------

int channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

// Whether `marked` lies within what the plain pel, white and the marks'
// colours span in every channel: the plain pel with some annotation over it.
bool toward_annotation(uint32_t plain, uint32_t marked) {
  // White puts the upper limit at 255, so only a channel darker than both the plain pel and the
  // darkest mark colour can fail. The margin of 1 allows for rounding when colours are blended.
  for (int shift : {16, 8, 0}) {
    int lo = std::min(channel(plain, shift), 255), hi = 255;
    for (uint32_t rgb : tl::gpi::kMarkRgb) lo = std::min(lo, channel(rgb, shift));
    if (channel(marked, shift) < lo - 1 || channel(marked, shift) > hi) return false;
  }
  return true;
}

// Whether a pel is mark m's colour, drawn whole or a little translucent.
bool of_mark(uint32_t pel, int m) {
  // Each channel may be off by up to 40, so a mark channel of 200 accepts 160 to 240.
  for (int shift : {16, 8, 0})
    if (std::abs(channel(pel, shift) - channel(tl::gpi::kMarkRgb[m], shift)) > 40) return false;
  return true;
}

// The header holds the process id, which differs between runs, so two traces can be compared only
// without it.
Trace without_header(const Trace& t) {
  std::vector<std::string> lines;
  for (const std::string& l : t.raw())
    if (l.rfind("#", 0) != 0) lines.push_back(l);
  return Trace(lines);
}

class Annotated : public testing::TestWithParam<std::string> {};

TEST_P(Annotated, MarksEachStringOverTheUnchangedPicture) {
  const std::string program = GetParam();
  auto plain = render(program, "800x600", 96, {{"TYPELAB_ANNOTATE", std::nullopt}});
  auto marked = render(program, "800x600", 96, {{"TYPELAB_ANNOTATE", "1"}});
  ASSERT_EQ(plain.exit_code, 0) << plain.error;
  ASSERT_EQ(marked.exit_code, 0) << marked.error;
  EXPECT_EQ(without_header(marked.trace).raw(), without_header(plain.trace).raw());

  const Image& a = plain.image;
  const Image& b = marked.image;
  ASSERT_EQ(a.width, b.width);
  ASSERT_EQ(a.height, b.height);
  size_t changed = 0, foreign = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    if (a.pixels[i] == b.pixels[i]) continue;
    ++changed;
    if (!toward_annotation(a.pixels[i], b.pixels[i])) ++foreign;
  }
  EXPECT_GT(changed, 0u);
  EXPECT_EQ(foreign, 0u) << "pels changed to something other than the annotation over the picture";

  // Each kind of mark in its own colour, all of them in the legend in the
  // bottom-right corner, and the start point's colour at every start point
  // that lies in the picture.
  for (int m = 0; m < tl::gpi::kTextMarks; ++m) {
    size_t in_legend = 0, anywhere = 0;
    for (int y = 0; y < b.height; ++y)
      for (int x = 0; x < b.width; ++x) {
        if (!of_mark(b.at(x, y), m) || of_mark(a.at(x, y), m)) continue;
        ++anywhere;
        in_legend += x >= b.width - 240 && y >= b.height - 160;
      }
    EXPECT_GT(in_legend, 10u) << "mark " << m;
    EXPECT_GT(anywhere, in_legend) << "mark " << m;
  }
  const auto draws = plain.trace.calls("GpiCharStringAt");
  ASSERT_FALSE(draws.empty());
  for (const testing_support::Call& c : draws) {
    const POINTL s = testing_support::point(c.arg(0));
    if (s.x < 5 || s.y < 5 || s.x >= a.width - 5 || s.y >= a.height - 5) continue;
    bool near = false;
    for (int dy = -3; dy <= 3; ++dy)
      for (int dx = -3; dx <= 3; ++dx) near = near || of_mark(b.world(s.x + dx, s.y + dy), int(tl::gpi::Mark::Start));
    EXPECT_TRUE(near) << c.line;
  }
}

// Sheared text, text used as a clip path (the marks are not clipped), and
// four copies drawn from one start point.
INSTANTIATE_TEST_SUITE_P(Programs, Annotated, testing::Values("tlslant", "tlmask", "tlmirror"));

// The value 0 must give the same picture as the variable left unset. Any other word, here yes, is
// not read as on: the program ends with code 1 and one line that names the variable.
TEST(Annotate, OffGivesThePlainPictureAndABadValueIsRefused) {
  auto unset = render("tlslant", "400x300", 96, {{"TYPELAB_ANNOTATE", std::nullopt}});
  auto off = render("tlslant", "400x300", 96, {{"TYPELAB_ANNOTATE", "0"}});
  ASSERT_EQ(off.exit_code, 0) << off.error;
  EXPECT_TRUE(off.image == unset.image);

  auto bad = render("tlslant", "400x300", 96, {{"TYPELAB_ANNOTATE", "yes"}});
  EXPECT_EQ(bad.exit_code, 1);
  EXPECT_EQ(count_lines(bad.error), 1u) << bad.error;
  EXPECT_NE(bad.error.find("TYPELAB_ANNOTATE"), std::string::npos) << bad.error;
}

}  // namespace
