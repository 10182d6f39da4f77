// The outline font toolkit: character boxes from decipoints, and logical
// fonts by face name with the symbol code page as the second attempt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "shell/toolkit.h"
#include "support/render.h"
#include "support/surface.h"
#include "trace/trace.h"

using testing_support::MemoryPS;
using testing_support::TraceCapture;

namespace {

// cx and cy are 16.16 fixed point, written as a count of sixteenths shifted left by 12, so 341 <<
// 12 is 341/16 = 21.3125.
struct BoxCase {
  LONG size, width;
  int xres, yres;
  FIXED cx, cy;
};

// The expected values fit (16 x resolution x decipoints + 360) / 720, cut toward zero. For 160 at
// 96 that is 246120 / 720, cut to 341; for -720 it is -1105560 / 720 = -1535.5, cut to -1535,
// while +720 gives the full 1536.
TEST(ScaleOutlineFont, TurnsDecipointsIntoSixteenthsOfAPageUnit) {
  const BoxCase cases[] = {
      {160, 0, 96, 96, 341 << 12, 341 << 12},  // 21.3125 both ways: width 0 means the size
      {160, 160, 96, 96, 341 << 12, 341 << 12},
      {2160, 720, 96, 96, 96 << 16, 288 << 16},      // width across, size up
      {720, -720, 96, 96, -(1535 << 12), 96 << 16},  // -95.9375: truncation moves toward zero
      {-720, 720, 96, 96, 96 << 16, -(1535 << 12)},
      {-720, -720, 96, 96, -(1535 << 12), -(1535 << 12)},
      {100, 100, 96, 96, 213 << 12, 213 << 12},   // 13.3125
      {101, 101, 96, 96, 215 << 12, 215 << 12},   // 13.4375
      {120, 120, 120, 72, 320 << 12, 192 << 12},  // each axis its own resolution
      {10, 10, 1, 1, 0, 0},                       // 16 x 1 x 10 < 360: 0 for either sign
      {-10, -10, 1, 1, 0, 0},
  };
  for (const BoxCase& c : cases) {
    // A new space for each case sets that case's resolution and keeps one case's box from passing
    // for the next one's.
    MemoryPS ps(100, 100, c.xres, c.yres);
    ScaleOutlineFont(ps.hps(), c.size, c.width);
    SCOPED_TRACE(std::to_string(c.size) + "," + std::to_string(c.width) + " at " + std::to_string(c.xres) + "x" +
                 std::to_string(c.yres));
    EXPECT_EQ(ps.ps().char_box.cx, c.cx);
    EXPECT_EQ(ps.ps().char_box.cy, c.cy);
  }
}

struct FontCase {
  const char* face;
  USHORT code_page;
  LONG result;
  std::vector<std::string> calls;  // the GpiCreateLogFont lines
  const char* realised;            // szFacename of the metrics
};

// The symbol code page 65400 is tried only when the caller passes code page 0 and the first
// attempt ends in the default font. A caller's own page, such as 850, gets a single attempt.
TEST(CreateOutlineFont, MakesOneOrTwoAttempts) {
  const FontCase cases[] = {
      {"Times New Roman Italic",
       0,
       FONT_MATCH,
       {"GpiCreateLogFont 1 FATTRS{\"Times New Roman Italic\",cp=0} -> 2"},
       "Liberation Serif Italic"},
      {"Helvetica", 0, FONT_MATCH, {"GpiCreateLogFont 1 FATTRS{\"Helvetica\",cp=0} -> 2"}, "Nimbus Sans"},
      {"No Such Face",
       0,
       FONT_DEFAULT,
       {"GpiCreateLogFont 1 FATTRS{\"No Such Face\",cp=0} -> 1",
        "GpiCreateLogFont 1 FATTRS{\"No Such Face\",cp=65400} -> 1"},
       "DejaVu Sans"},
      {"No Such Face", 850, FONT_DEFAULT, {"GpiCreateLogFont 1 FATTRS{\"No Such Face\",cp=850} -> 1"}, "DejaVu Sans"},
      // A symbol face is reached only through the symbol code page.
      {"Standard Symbols PS",
       0,
       FONT_MATCH,
       {"GpiCreateLogFont 1 FATTRS{\"Standard Symbols PS\",cp=0} -> 1",
        "GpiCreateLogFont 1 FATTRS{\"Standard Symbols PS\",cp=65400} -> 2"},
       "Standard Symbols PS"},
  };
  for (const FontCase& c : cases) {
    SCOPED_TRACE(c.face);
    MemoryPS ps;
    TraceCapture trace;
    EXPECT_EQ(CreateOutlineFont(ps.hps(), 1, c.face, 0, c.code_page), c.result);
    // The whole list is compared in order, so a missing or an extra attempt fails the case.
    EXPECT_EQ(trace.lines("GpiCreateLogFont"), c.calls);
    ASSERT_TRUE(GpiSetCharSet(ps.hps(), 1));
    FONTMETRICS fm;
    ASSERT_TRUE(GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm));
    EXPECT_STREQ(fm.szFacename, c.realised);
    EXPECT_TRUE(fm.fsDefn & FM_DEFN_OUTLINE);
    // The default set is selected again first, so that id 1 is not in use when it is deleted.
    GpiSetCharSet(ps.hps(), LCID_DEFAULT);
    EXPECT_TRUE(GpiDeleteSetId(ps.hps(), 1));
  }
}

TEST(CreateOutlineFont, RedefinesAnLcidUnlessItIsSelected) {
  MemoryPS ps;
  EXPECT_EQ(CreateOutlineFont(ps.hps(), 1, "Helvetica", 0, 0), FONT_MATCH);
  // Id 1 is defined again with no delete in between; the metrics below show that the later face
  // won.
  EXPECT_EQ(CreateOutlineFont(ps.hps(), 1, "Times New Roman", 0, 0), FONT_MATCH);
  ASSERT_TRUE(GpiSetCharSet(ps.hps(), 1));
  FONTMETRICS fm;
  ASSERT_TRUE(GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm));
  EXPECT_STREQ(fm.szFacename, "Liberation Serif");
  // While id 1 is selected, the same call is an error.
  EXPECT_EQ(CreateOutlineFont(ps.hps(), 1, "Helvetica", 0, 0), GPI_ERROR);
  ASSERT_TRUE(GpiSetCharSet(ps.hps(), LCID_DEFAULT));
  EXPECT_TRUE(GpiDeleteSetId(ps.hps(), 1));
  // The first delete freed the id, so a second delete and a selection both fail.
  EXPECT_FALSE(GpiDeleteSetId(ps.hps(), 1));
  EXPECT_FALSE(GpiSetCharSet(ps.hps(), 1));
}

}  // namespace
