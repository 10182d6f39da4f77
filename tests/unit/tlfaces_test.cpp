// tlfaces, which draws every listed face in itself, under a private
// fontconfig configuration whose font directory the test fills.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "paint_clients.h"
#include "support/anchor.h"
#include "support/face_lines.h"
#include "support/fonts.h"
#include "support/render.h"
#include "support/surface.h"
#include "support/trace.h"

using testing_support::Anchor;
using testing_support::kDingbats;
using testing_support::kMono;
using testing_support::kSans;
using testing_support::kSerif;
using testing_support::MemoryPS;
using testing_support::PrivateFonts;
using testing_support::TraceCapture;

using face_lines::drawn_lines;
using face_lines::expect_own_pitch;
using face_lines::Line;

namespace {

TEST(Tlfaces, DrawsEachListedFaceInItselfStepsByItsOwnMetricsAndStopsBelowTheEdge) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.link(kSans, "b.ttf");  // listed twice, drawn twice
  fonts.link(kSerif, "c.ttf");
  fonts.link(kDingbats, "d.otf");
  fonts.link(kMono, "e.ttf");
  auto r = testing_support::render("tlfaces", "400x300", 96, fonts.env());
  ASSERT_EQ(r.exit_code, 0) << r.error;
  std::vector<Line> lines = drawn_lines(r.trace);
  std::vector<std::string> texts;
  for (const Line& l : lines) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "D050000L - 120 decipoints, width 120",
                       "DejaVu Sans - 120 decipoints, width 120",
                       "DejaVu Sans - 120 decipoints, width 120",
                       "DejaVu Sans Mono - 120 decipoints, width 120",
                       "Liberation Serif - 120 decipoints, width 120",
                   }));
  expect_own_pitch(lines, 300);
  // The symbol face needed the second attempt with its code page.
  EXPECT_EQ(r.calls("GpiCreateLogFont").size(), 6u);

  // A low client: the loop ends with the first line that ends below the
  // edge, and draws that line.
  auto low = testing_support::render("tlfaces", "400x40", 96, fonts.env());
  ASSERT_EQ(low.exit_code, 0) << low.error;
  lines = drawn_lines(low.trace);
  ASSERT_GE(lines.size(), 2u);
  ASSERT_LT(lines.size(), 5u);
  expect_own_pitch(lines, 40);
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_GE(lines[i].y - lines[i].desc, 0) << i;
  EXPECT_LT(lines.back().y - lines.back().desc, 0);
  // Each face's font is created and deleted within its line.
  EXPECT_EQ(low.calls("GpiDeleteSetId").size(), lines.size());
}

TEST(Tlfaces, ClientOfNoHeightDrawsOneLineOutOfSightAndNoListNothing) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.link(kSerif, "c.ttf");
  {
    Anchor anchor;
    MemoryPS ps(400, 10);
    TraceCapture trace;
    PaintClient_tlfaces(ps.hps(), 400, 0);
    EXPECT_EQ(trace.lines("GpiCharStringAt").size(), 1u);
    EXPECT_EQ(trace.lines("GpiDeleteSetId").size(), 1u);
  }

  PrivateFonts none;
  auto empty = testing_support::render("tlfaces", "400x300", 96, none.env());
  ASSERT_EQ(empty.exit_code, 0) << empty.error;
  EXPECT_TRUE(empty.calls("GpiCreateLogFont").empty());
  for (uint32_t p : empty.image.pixels) ASSERT_EQ(p, 0xFFFFFFu);
}

}  // namespace
