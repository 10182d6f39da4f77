// The point-size ladder: sizes one decipoint apart, each baseline from the
// metrics at that line's own size, and relayout after a resize.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "paint_clients.h"
#include "support/fonts.h"
#include "support/render.h"
#include "support/surface.h"

using testing_support::render;

namespace {

struct Line {
  int asc = 0, desc = 0, y = 0, size = 0;
  std::string text;
};

// Reads each line's metrics and drawing position back from the trace.
std::vector<Line> ladder(const testing_support::Render& r) {
  std::vector<Line> lines;
  Line cur;
  for (const testing_support::Call& c : r.trace.calls()) {
    if (c.result != "1") continue;
    if (c.name == "GpiQueryFontMetrics" && c.args == std::vector<std::string>{"228"} &&
        testing_support::field(c.written(0), "outline") == "1") {
      cur.asc = int(testing_support::to_long(testing_support::field(c.written(0), "asc")));
      cur.desc = int(testing_support::to_long(testing_support::field(c.written(0), "desc")));
    } else if (c.name == "GpiCharStringAt" && c.args.size() == 3 && testing_support::point(c.arg(0)).x == 0) {
      // "<face> - <size> decipoints (<width> x <height>)"
      const std::string text = testing_support::text(c.arg(2));
      const size_t dash = text.rfind(" - "), unit = text.find(" decipoints (", dash);
      if (dash == std::string::npos || unit == std::string::npos) continue;
      cur.y = int(testing_support::point(c.arg(0)).y);
      cur.size = int(testing_support::to_long(text.substr(dash + 3, unit - dash - 3)));
      cur.text = c.line;
      lines.push_back(cur);
    }
  }
  return lines;
}

TEST(Tlheights, StepsDownByEachLinesOwnMetricsUntilTheBottom) {
  for (int height : {600, 151, 37}) {
    SCOPED_TRACE(height);
    auto r = render("tlheights", "800x" + std::to_string(height));
    ASSERT_EQ(r.exit_code, 0) << r.error;
    std::vector<Line> lines = ladder(r);
    ASSERT_FALSE(lines.empty());
    int top = height;
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i].size, 100 + int(i));
      EXPECT_EQ(lines[i].y, top - lines[i].asc);
      EXPECT_GT(top, 0);  // a line is drawn only while y is above 0
      top = lines[i].y - lines[i].desc;
    }
    EXPECT_LE(top, 0);  // and the ladder goes on until it is not
    EXPECT_GT(lines.back().asc, lines.front().asc - 1);
  }
}

TEST(Tlheights, NamesTheRealisedFaceAndItsMeasuredSize) {
  auto r = render("tlheights", "800x600");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  auto boxes = r.calls("GpiSetCharBox");
  ASSERT_GE(boxes.size(), 2u);
  EXPECT_EQ(boxes[0], "GpiSetCharBox (13.3125,13.3125) -> 1");
  EXPECT_EQ(boxes[1], "GpiSetCharBox (13.4375,13.4375) -> 1");
  // The numbers in parentheses are the text box of the line without them.
  auto queries = r.trace.calls("GpiQueryTextBox");
  auto draws = r.calls("GpiCharStringAt");
  ASSERT_EQ(queries.size(), draws.size());
  for (size_t i = 0; i < queries.size(); ++i) {
    const testing_support::Call& q = queries[i];
    ASSERT_TRUE(q.args.size() == 3 && q.arg(2) == "5" && q.result == "1") << q.line;
    std::vector<POINTL> box = testing_support::points(q.written(0));
    ASSERT_TRUE(box.size() >= 4 && box[0].x == 0 && box[1].x == 0 && box.back().y == 0) << q.line;
    const std::string text = q.arg(1).substr(1, q.arg(1).size() - 2);  // as traced, quotes dropped
    std::string expect =
        text + " (" + std::to_string(box.back().x) + " x " + std::to_string(box[0].y - box[1].y) + ")\"";
    EXPECT_NE(draws[i].find("\"" + expect), std::string::npos) << draws[i];
    EXPECT_EQ(text.rfind("Liberation Serif Italic - ", 0), 0u);
  }
}

TEST(Tlheights, NoHeightDrawsNothingButStillReleasesTheFont) {
  for (SHORT cy : {SHORT(0), SHORT(-5)}) {
    testing_support::MemoryPS ps;
    testing_support::TraceCapture trace;
    PaintClient_tlheights(ps.hps(), 400, cy);
    EXPECT_TRUE(trace.lines("GpiCharStringAt").empty());
    EXPECT_EQ(trace.lines("GpiCreateLogFont").size(), 1u);
    EXPECT_EQ(trace.lines("GpiSetCharSet"), (std::vector<std::string>{"GpiSetCharSet 1 -> 1", "GpiSetCharSet 0 -> 1"}));
    EXPECT_EQ(trace.lines("GpiDeleteSetId"), std::vector<std::string>{"GpiDeleteSetId 1 -> 1"});
  }
}

TEST(Tlheights, AResizedLadderIsAFreshLadder) {
  auto fresh = render("tlheights", "640x480");
  auto resized = render("tlheights", "320x200,1000x700,640x480");
  ASSERT_EQ(fresh.exit_code, 0) << fresh.error;
  ASSERT_EQ(resized.exit_code, 0) << resized.error;
  ASSERT_EQ(fresh.image.width, 640);
  ASSERT_EQ(fresh.image.height, 480);
  EXPECT_TRUE(fresh.image == resized.image);
  EXPECT_EQ(resized.calls("WinBeginPaint").size(), 3u);
}

TEST(Tlheights, PaintsTextAtTheTopAndNothingBelowTheLadder) {
  auto r = render("tlheights", "800x600");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const auto& img = r.image;
  auto row_inked = [&](int y) {
    for (int x = 0; x < img.width; ++x)
      if (img.at(x, y) != 0xFFFFFF) return true;
    return false;
  };
  int inked_rows = 0;
  for (int y = 0; y < 20; ++y) inked_rows += row_inked(y);
  EXPECT_GT(inked_rows, 5);
  // Long lines are cut at the right edge, never wrapped: the right half of
  // the top line is blank at 800 pels.
  for (int y = 0; y < 15; ++y)
    for (int x = 400; x < img.width; ++x) ASSERT_EQ(img.at(x, y), 0xFFFFFFu);
}

}  // namespace

// With no outline face to measure with, the text box call fails; each line
// then shows the box it started with, 0 x 0, not memory never set.
TEST(Tlheights, AFailedMeasurementShowsAnEmptyBox) {
  testing_support::PrivateFonts fonts;
  fonts.write("tiny.bdf", testing_support::kBitmapFont);
  auto r = render("tlheights", "400x60", 96, fonts.env());
  ASSERT_EQ(r.exit_code, 0) << r.error;
  ASSERT_FALSE(r.calls("GpiQueryTextBox").empty());
  for (const std::string& line : r.calls("GpiQueryTextBox")) EXPECT_NE(line.find("-> 0"), std::string::npos) << line;
  const auto drawn = r.calls("GpiCharStringAt");
  ASSERT_FALSE(drawn.empty());
  for (const std::string& line : drawn) EXPECT_NE(line.find("decipoints (0 x 0)\""), std::string::npos) << line;
}
