// The point-size ladder: sizes one decipoint apart, each baseline from the
// metrics at that line's own size, and relayout after a resize.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>
#include <vector>

#include "memory_ps.h"
#include "offscreen.h"

void PaintClient_tlheights(HPS hps, SHORT cxClient, SHORT cyClient);

using testing_support::render;

namespace {

struct Line {
  int asc = 0, desc = 0, y = 0, size = 0;
  std::string text;
};

// Reads each line's metrics and drawing position back from the trace.
std::vector<Line> ladder(const testing_support::Render& r) {
  std::vector<Line> lines;
  std::regex metrics(R"(^GpiQueryFontMetrics 228 -> 1 FONTMETRICS\{".*",asc=(\d+),desc=(\d+),outline=1\}$)");
  std::regex draw(R"re(^GpiCharStringAt \(0,(-?\d+)\) \d+ "(.*) - (\d+) decipoints \((\d+) x (\d+)\)" -> 1$)re");
  std::smatch m;
  Line cur;
  for (const std::string& l : r.trace) {
    if (std::regex_match(l, m, metrics)) {
      cur.asc = std::stoi(m[1]);
      cur.desc = std::stoi(m[2]);
    } else if (std::regex_match(l, m, draw)) {
      cur.y = std::stoi(m[1]);
      cur.size = std::stoi(m[3]);
      cur.text = l;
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
  std::regex box(R"re(^GpiQueryTextBox \d+ "(.*)" 5 -> 1 \[\(0,(-?\d+)\),\(0,(-?\d+)\),\((\d+),.*,\((\d+),0\)\]$)re");
  std::smatch m;
  auto queries = r.calls("GpiQueryTextBox");
  auto draws = r.calls("GpiCharStringAt");
  ASSERT_EQ(queries.size(), draws.size());
  for (size_t i = 0; i < queries.size(); ++i) {
    ASSERT_TRUE(std::regex_match(queries[i], m, box)) << queries[i];
    std::string expect = m[1].str() + " (" + m[5].str() + " x " +
                         std::to_string(std::stoi(m[2]) - std::stoi(m[3])) + ")\"";
    EXPECT_NE(draws[i].find("\"" + expect), std::string::npos) << draws[i];
    EXPECT_EQ(m[1].str().rfind("Liberation Serif Italic - ", 0), 0u);
  }
}

TEST(Tlheights, NoHeightDrawsNothingButStillReleasesTheFont) {
  for (SHORT cy : {SHORT(0), SHORT(-5)}) {
    testing_support::MemoryPS ps;
    testing_support::TraceCapture trace;
    PaintClient_tlheights(ps.hps(), 400, cy);
    EXPECT_TRUE(trace.lines("GpiCharStringAt").empty());
    EXPECT_EQ(trace.lines("GpiCreateLogFont").size(), 1u);
    EXPECT_EQ(trace.lines("GpiSetCharSet"),
              (std::vector<std::string>{"GpiSetCharSet 1 -> 1", "GpiSetCharSet 0 -> 1"}));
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
