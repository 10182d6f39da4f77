// The justified paragraph: FormatParagraph's line breaks, break counts,
// alignments, spacings and stop rules, read back from the call trace; the
// sample text's properties; and tlalign's painted lines against the edges
// of its client.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "demos/tlalign/paragraph.h"
#include "demos/tlalign/tlalign.h"
#include "shell/toolkit.h"
#include "support/render.h"
#include "support/surface.h"
#include "trace/trace.h"

using testing_support::Image;
using testing_support::MemoryPS;
using testing_support::TraceCapture;

namespace {

// --- Reading a run back from the trace ---------------------------------------

// One drawn line, with the extras in force when it was drawn (trace form).
struct Drawn {
  POINTL at{};
  std::string text;
  std::string extra = "0", brk = "0";
};

// What one call of FormatParagraph did.
struct Laid {
  std::vector<Drawn> lines;
  std::vector<std::string> measured;  // the strings measured, in order
  std::vector<std::string> calls;     // every trace line
};

Laid parse(const testing_support::Trace& trace) {
  Laid r;
  r.calls = trace.lines();
  std::string cur_extra = "0", cur_brk = "0";
  for (const testing_support::Call& c : trace.calls()) {
    if (c.result != "1") continue;
    if (c.name == "GpiCharStringAt" && c.args.size() == 3) {
      r.lines.push_back({testing_support::point(c.arg(0)), testing_support::text(c.arg(2)), cur_extra, cur_brk});
    } else if (c.name == "GpiQueryTextBox" && c.args.size() == 3 && c.arg(2) == "5") {
      r.measured.push_back(testing_support::text(c.arg(1)));
    } else if ((c.name == "GpiSetCharExtra" || c.name == "GpiSetCharBreakExtra") && c.args.size() == 1 &&
               c.out.empty()) {
      (c.name == "GpiSetCharBreakExtra" ? cur_brk : cur_extra) = c.arg(0);
    }
  }
  return r;
}

std::vector<std::string> texts(const Laid& r) {
  std::vector<std::string> t;
  for (const Drawn& d : r.lines) t.push_back(d.text);
  return t;
}

// extra x 65536 / count, as the trace shows a FIXED.
std::string spread(long long extra, long long count) { return tl::trace::fixed(FIXED(extra * 65536 / count)); }

// Both extras reset right after every line is drawn.
void expect_reset_after_every_line(const Laid& r) {
  for (size_t i = 0; i < r.calls.size(); ++i) {
    if (r.calls[i].rfind("GpiCharStringAt ", 0) != 0) continue;
    ASSERT_LT(i + 2, r.calls.size()) << "no reset after the last line";
    EXPECT_EQ(r.calls[i + 1], "GpiSetCharExtra 0 -> 1");
    EXPECT_EQ(r.calls[i + 2], "GpiSetCharBreakExtra 0 -> 1");
  }
}

// --- FormatParagraph on a presentation space ---------------------------------

class ParagraphTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CreateOutlineFont(hps(), 1, "Times New Roman", 0, 0), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(hps(), 1));
    ASSERT_TRUE(ScaleOutlineFont(hps(), 200, 200));
    POINTL b[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(hps(), 0, "", TXTBOX_COUNT, b));
    top = b[TXTBOX_TOPLEFT].y;
    bottom = b[TXTBOX_BOTTOMLEFT].y;
    ASSERT_GT(top, 15);
    ASSERT_LT(bottom, 0);
  }

  HPS hps() const { return ps.hps(); }

  LONG width(const std::string& s) const {
    POINTL b[TXTBOX_COUNT];
    EXPECT_TRUE(GpiQueryTextBox(hps(), LONG(s.size()), s.data(), TXTBOX_COUNT, b));
    return b[TXTBOX_CONCAT].x;
  }

  // Runs FormatParagraph and reads back what it did. Whatever the case, it
  // must reset the extras after every line and leave the font as it was.
  Laid run(const std::string& text, const RECTL& rect, SHORT align, SHORT spacing = SPACING_SINGLE) {
    const SIZEF box = ps.ps().char_box;
    Laid r;
    {
      TraceCapture trace;
      FormatParagraph(hps(), text.c_str(), &rect, align, spacing);
      r = parse(trace.read());
    }
    expect_reset_after_every_line(r);
    EXPECT_EQ(ps.ps().char_extra, 0);
    EXPECT_EQ(ps.ps().char_break_extra, 0);
    EXPECT_EQ(ps.ps().charset(), 1);
    EXPECT_EQ(ps.ps().char_box.cx, box.cx);
    EXPECT_EQ(ps.ps().char_box.cy, box.cy);
    return r;
  }

  MemoryPS ps{800, 600};
  LONG top = 0, bottom = 0;
};

// How a justified line is spread: over this many gaps by break extra, by
// character extra over its letters (kLetters), or not at all (kNone: the
// last line, or a word of one letter).
constexpr int kLetters = 0, kNone = -1;

struct Line {
  std::string text;
  int gaps;
};

struct BreakCase {
  const char* name;
  std::string text;
  std::string measure;  // the rectangle is as wide as this string, plus delta
  LONG delta;
  std::vector<Line> lines;
};

const BreakCase kBreakCases[] = {
    {"a candidate exactly as wide as the rectangle does not fit",
     "ab ab ab",
     "ab ab",
     0,
     {{"ab", kLetters}, {"ab", kLetters}, {"ab", kNone}}},
    {"one pel wider and it fits", "ab ab ab", "ab ab", 1, {{"ab ab", 1}, {"ab", kNone}}},
    {"the break count is the gaps between the words", "ab ab ab ab", "ab ab ab", 1, {{"ab ab ab", 2}, {"ab", kNone}}},
    {"a first word too wide stands alone and is pulled in",
     "extraordinary ab",
     "extra",
     0,
     {{"extraordinary", kLetters}, {"ab", kNone}}},
    {"a last word too wide overflows unspread",
     "ab extraordinary",
     "ab",
     1,
     {{"ab", kLetters}, {"extraordinary", kNone}}},
    {"a zero-width rectangle gives every word a line",
     "ab cd e",
     "",
     0,
     {{"ab", kLetters}, {"cd", kLetters}, {"e", kNone}}},
    {"so does a negative width", "ab cd", "", -7, {{"ab", kLetters}, {"cd", kNone}}},
    {"a one-letter word is not spread", "a bcdefgh", "a", 2, {{"a", kNone}, {"bcdefgh", kNone}}},
    {"only the blank separates words", "ab\tcd\nef gh", "ab\tcd\nef", 1, {{"ab\tcd\nef", kLetters}, {"gh", kNone}}},
    {"blanks before a line are dropped, blanks inside it kept, gaps counted",
     "  ab   cd ef",
     "ab   cd",
     1,
     {{"ab   cd", 1}, {"ef", kNone}}},
    {"trailing blanks too wide for the last line leave an empty line",
     "ab cd  ",
     "ab cd",
     1,
     {{"ab cd", 1}, {"", kNone}}},
    {"trailing blanks that fit stay in the last line", "ab cd  ", "ab cd  ", 1, {{"ab cd  ", kNone}}},
};

TEST_F(ParagraphTest, BreaksLinesWhereTheNextWordNoLongerFits) {
  for (const BreakCase& c : kBreakCases) {
    SCOPED_TRACE(c.name);
    const LONG w = width(c.measure) + c.delta;
    const RECTL rect{20, 0, 20 + w, 600};
    Laid r = run(c.text, rect, ALIGN_JUSTIFY);
    std::vector<std::string> want;
    for (const Line& l : c.lines) want.push_back(l.text);
    ASSERT_EQ(texts(r), want);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      const Line& l = c.lines[i];
      const Drawn& d = r.lines[i];
      SCOPED_TRACE("line " + std::to_string(i));
      EXPECT_EQ(d.at.x, 20);
      const LONG extra = w - width(l.text);
      EXPECT_EQ(d.brk, l.gaps > 0 ? spread(extra, l.gaps) : "0");
      EXPECT_EQ(d.extra, l.gaps == kLetters ? spread(extra, LONG(l.text.size()) - 1) : "0");
    }
  }
}

TEST_F(ParagraphTest, MeasuresEveryCandidateFromTheLineStart) {
  struct Case {
    std::string text, measure;
    LONG delta;
    std::vector<std::string> measured;
  };
  const Case cases[] = {
      // k words taken and one refused cost k + 2 measurements.
      {"ab ab ab", "ab ab", 1, {"ab", "ab ab", "ab ab ab", "ab ab", "ab", "ab"}},
      {"extraordinary ab", "extra", 0, {"extraordinary", "extraordinary", "ab", "ab"}},
      {"ab cd  ", "ab cd", 1, {"ab", "ab cd", "ab cd  ", "ab cd", "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Laid r = run(c.text, {0, 0, width(c.measure) + c.delta, 600}, ALIGN_JUSTIFY);
    EXPECT_EQ(r.measured, c.measured);
  }
}

TEST_F(ParagraphTest, AlignsEachLineByItsOwnExtraSpace) {
  // The second line is one word wider than the rectangle; two widths give
  // both an odd and an even negative extra to halve.
  const std::string text = "ab cd ef extraordinary";
  bool odd_negative = false;
  for (LONG delta : {5, 6}) {
    const LONG w = width("ab cd ef") + delta;
    const RECTL rect{37, 0, 37 + w, 600};
    struct Case {
      SHORT align;
      const char* name;
    };
    // Codes outside 1 to 4 are taken as ALIGN_LEFT.
    const Case cases[] = {{ALIGN_LEFT, "left"}, {ALIGN_RIGHT, "right"}, {ALIGN_CENTER, "centre"}, {0, "0"}, {5, "5"}};
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + " at width " + std::to_string(w));
      Laid r = run(text, rect, c.align);
      ASSERT_EQ(texts(r), (std::vector<std::string>{"ab cd ef", "extraordinary"}));
      for (const Drawn& d : r.lines) {
        const LONG extra = w - width(d.text);
        const LONG want = c.align == ALIGN_RIGHT ? 37 + extra : c.align == ALIGN_CENTER ? 37 + extra / 2 : 37;
        EXPECT_EQ(d.at.x, want) << d.text;
        EXPECT_EQ(d.extra, "0");
        EXPECT_EQ(d.brk, "0");
        if (extra < 0 && extra % 2 != 0) odd_negative = true;
      }
    }
  }
  EXPECT_TRUE(odd_negative) << "no case halves an odd negative extra";
}

TEST_F(ParagraphTest, SpacingAddsNothingHalfALineOrAWholeLine) {
  const LONG h = top - bottom;
  struct Case {
    SHORT spacing;
    LONG gap;
  };
  // Codes other than one-and-a-half and double are single.
  const Case cases[] = {{SPACING_SINGLE, 0}, {SPACING_ONEHALF, h / 2}, {SPACING_DOUBLE, h}, {0, 0}, {4, 0}, {-2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE("spacing " + std::to_string(c.spacing));
    Laid r = run("ab cd ef", {0, 0, 0, 600}, ALIGN_LEFT, c.spacing);
    ASSERT_EQ(r.lines.size(), 3u);
    LONG line_top = 600;
    for (const Drawn& d : r.lines) {
      EXPECT_EQ(d.at.y, line_top - top) << d.text;
      line_top = d.at.y + bottom - c.gap;
    }
  }
}

TEST_F(ParagraphTest, StopsOnceTheNextLineWouldStartAtOrBelowTheBottom) {
  const LONG h = top - bottom;
  struct Case {
    LONG height;  // yTop - yBottom
    size_t lines;
  };
  const Case cases[] = {
      {2 * h, 2},              // the third line would start on the bottom edge
      {2 * h + 1, 3},          // it starts a pel above and is drawn, reaching below
      {2 * h - 1, 2}, {1, 1},  // the first line is always drawn
      {0, 1},         {-40, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("height " + std::to_string(c.height));
    // Zero width: one word a line, each spread by character extra.
    Laid r = run("ab cd ef gh", {0, 100, 0, 100 + c.height}, ALIGN_JUSTIFY);
    ASSERT_EQ(r.lines.size(), c.lines);
    EXPECT_NE(r.lines.back().extra, "0");  // the routine stopped inside the text
  }
}

TEST_F(ParagraphTest, AnEmptyOrBlankTextDrawsOneEmptyLine) {
  for (const char* text : {"", " ", "    "}) {
    for (SHORT align : std::initializer_list<SHORT>{ALIGN_JUSTIFY, ALIGN_CENTER}) {
      for (LONG w : {0, 300}) {
        SCOPED_TRACE("\"" + std::string(text) + "\" align " + std::to_string(align) + " width " + std::to_string(w));
        Laid r = run(text, {10, 0, 10 + w, 500}, align);
        ASSERT_EQ(r.lines.size(), 1u);
        EXPECT_EQ(r.lines[0].text, "");
        EXPECT_EQ(r.lines[0].at.x, align == ALIGN_CENTER ? 10 + w / 2 : 10);
        EXPECT_EQ(r.lines[0].at.y, 500 - top);
        EXPECT_EQ(r.measured, (std::vector<std::string>{"", ""}));
      }
    }
  }
}

// --- The sample text -----------------------------------------------------------

TEST(TlalignSample, HasThePropertiesOfTheParagraph) {
  const std::string t = szSampleText;
  std::vector<std::string> words;
  for (size_t start = 0;;) {
    size_t blank = t.find(' ', start);
    words.push_back(t.substr(start, blank - start));
    if (blank == std::string::npos) break;
    start = blank + 1;
  }
  size_t longest = 0;
  for (const std::string& w : words) longest = std::max(longest, w.size());
  auto count = [&](char c) { return std::count(t.begin(), t.end(), c); };

  EXPECT_EQ(t.size(), 562u);
  EXPECT_EQ(words.size(), 111u);
  EXPECT_EQ(count(' '), 110);
  EXPECT_EQ(std::count(words.begin(), words.end(), ""), 0) << "a double or edge blank";
  const std::pair<char, long> marks[] = {{',', 13}, {'.', 7}, {'\'', 3}, {';', 1}, {'"', 2}, {'-', 3}};
  for (const auto& [c, n] : marks) EXPECT_EQ(count(c), n) << c;
  EXPECT_EQ(std::count(words.begin(), words.end(), "-"), 3) << "hyphens that are not words of their own";
  for (char c : t)
    EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(c)) || std::strchr(" ,.';\"-", c))
        << "unexpected '" << c << "'";
  // One pair of double quotes: one opens a word, the other closes one.
  const size_t open = t.find('"'), close = t.rfind('"');
  EXPECT_TRUE(open == 0 || t[open - 1] == ' ');
  EXPECT_TRUE(close + 1 < t.size() && t[close + 1] == ' ' && t[close - 1] != ' ');
  EXPECT_EQ(longest, 11u);
  EXPECT_EQ(t.back(), '.');
}

// --- The program ------------------------------------------------------------------

// The columns a band of world rows inks, leftmost and rightmost (-1 if none).
std::pair<int, int> ink_columns(const Image& img, int y_low, int y_high) {
  int left = -1, right = -1;
  for (int y = std::max(y_low, 0); y <= std::min(y_high, img.height - 1); ++y)
    for (int x = 0; x < img.width; ++x)
      if (img.world(x, y) != 0xFFFFFF) {
        if (left < 0 || x < left) left = x;
        right = std::max(right, x);
      }
  return {left, right};
}

Image snapshot(const MemoryPS& ps, int w, int h) {
  Image img;
  img.width = w;
  img.height = h;
  for (int y = h - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) img.pixels.push_back(ps.pixel(x, y));
  return img;
}

TEST(Tlalign, JustifiedLinesReachBothEdgesAndTheLastLineIsFlushLeft) {
  struct Size {
    int w, h;
  };
  bool saw_last_line = false;
  for (Size s : {Size{800, 600}, Size{1920, 1080}, Size{333, 900}, Size{97, 700}}) {
    SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
    auto r = testing_support::render("tlalign", std::to_string(s.w) + "x" + std::to_string(s.h));
    ASSERT_EQ(r.exit_code, 0) << r.error;
    ASSERT_EQ(r.image.width, s.w);
    Laid run = parse(r.trace);
    ASSERT_GT(run.lines.size(), 3u);

    // The same font on a blank space of the same size draws the references.
    MemoryPS ref(s.w, s.h);
    CreateOutlineFont(ref.hps(), 1, "Times New Roman", 0, 0);
    GpiSetCharSet(ref.hps(), 1);
    ScaleOutlineFont(ref.hps(), 200, 200);
    POINTL b[TXTBOX_COUNT];
    GpiQueryTextBox(ref.hps(), 0, "", TXTBOX_COUNT, b);
    const LONG top = b[TXTBOX_TOPLEFT].y, bottom = b[TXTBOX_BOTTOMLEFT].y;
    auto draw_alone = [&](const std::string& text, POINTL at) {
      GpiErase(ref.hps());
      GpiCharStringAt(ref.hps(), &at, LONG(text.size()), text.data());
      return snapshot(ref, s.w, s.h);
    };
    auto advance = [&](const std::string& text) {
      GpiQueryTextBox(ref.hps(), LONG(text.size()), text.data(), TXTBOX_COUNT, b);
      return b[TXTBOX_CONCAT].x;
    };

    std::string drawn;
    for (const Drawn& d : run.lines) drawn += (drawn.empty() ? "" : " ") + d.text;
    const bool complete = drawn == szSampleText;
    for (size_t i = 0; i < run.lines.size(); ++i) {
      const Drawn& d = run.lines[i];
      SCOPED_TRACE("line " + std::to_string(i) + ": " + d.text);
      EXPECT_EQ(d.at.x, 0);
      const int low = d.at.y + bottom, high = d.at.y + top - 1;  // the line's own rows
      auto [left, right] = ink_columns(r.image, low, high);
      if (complete && i + 1 == run.lines.size()) {
        // Flush left and unspread: exactly the line drawn alone.
        saw_last_line = true;
        EXPECT_EQ(d.extra, "0");
        EXPECT_EQ(d.brk, "0");
        Image alone = draw_alone(d.text, d.at);
        for (int y = std::max(low, 0); y <= high; ++y)
          for (int x = 0; x < s.w; ++x) ASSERT_EQ(r.image.world(x, y), alone.world(x, y)) << x << "," << y;
        continue;
      }
      if (low < 0) continue;     // the last line drawn may reach below the client
      if (d.text.size() == 1) {  // a one-letter word has no gaps to spread
        EXPECT_EQ(d.extra, "0");
        EXPECT_EQ(d.brk, "0");
        continue;
      }
      // The first word starts at the left edge, the last word ends at the
      // right edge: their ink where they would be drawn alone so placed.
      const std::string first = d.text.substr(0, d.text.find(' '));
      const std::string last = d.text.substr(d.text.rfind(' ') + 1);
      const int want_left = ink_columns(draw_alone(first, d.at), low, high).first;
      const int want_right = ink_columns(draw_alone(last, {s.w - advance(last), d.at.y}), low, high).second;
      EXPECT_NEAR(left, want_left, 1);
      EXPECT_NEAR(right, want_right, 1);
      EXPECT_GT(right, s.w - 10);
    }
  }
  EXPECT_TRUE(saw_last_line) << "no size showed the whole paragraph";
}

TEST(Tlalign, PaintsTheSampleInTwentyPointTimesAndReleasesTheFont) {
  auto r = testing_support::render("tlalign", "800x600");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  EXPECT_EQ(r.calls("GpiCreateLogFont"),
            std::vector<std::string>{"GpiCreateLogFont 1 FATTRS{\"Times New Roman\",cp=0} -> 2"});
  // 200 decipoints at 96 dpi: 427 sixteenths of a pel.
  EXPECT_EQ(r.calls("GpiSetCharBox"), std::vector<std::string>{"GpiSetCharBox (26.6875,26.6875) -> 1"});
  EXPECT_EQ(r.calls("GpiSetCharSet"), (std::vector<std::string>{"GpiSetCharSet 1 -> 1", "GpiSetCharSet 0 -> 1"}));
  EXPECT_EQ(r.calls("GpiDeleteSetId"), std::vector<std::string>{"GpiDeleteSetId 1 -> 1"});
  Laid run = parse(r.trace);
  ASSERT_FALSE(run.lines.empty());
  EXPECT_EQ(run.lines[0].text.rfind("When a printer", 0), 0u);
  EXPECT_GT(run.lines[0].at.y, 600 - 30);
}

TEST(Tlalign, AResizedParagraphIsAFreshParagraph) {
  auto fresh = testing_support::render("tlalign", "640x480");
  auto resized = testing_support::render("tlalign", "320x200,1000x700,640x480");
  ASSERT_EQ(fresh.exit_code, 0) << fresh.error;
  ASSERT_EQ(resized.exit_code, 0) << resized.error;
  ASSERT_EQ(fresh.image.width, 640);
  EXPECT_TRUE(fresh.image == resized.image);
  // Each paint laid the paragraph out for its own width.
  auto draws = parse(resized.trace).lines;
  EXPECT_GT(draws.size(), parse(fresh.trace).lines.size());
}

}  // namespace
