// The path bracket: which operations need a finished path, how brackets
// pair, and what lines, curves and text add to a path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "shell/toolkit.h"
#include "support/canvas.h"

using testing_support::Canvas;
using testing_support::edges;
using testing_support::near;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000;

// Runs five operations in three states, fifteen pairs in all, each on a fresh canvas so that no
// path or attribute carries over from the pair before.
TEST(PathBracket, PathOperationsWithoutAFinishedPathFailAndDrawNothing) {
  struct Op {
    const char* name;
    // LONG takes in the BOOL results too, so a single comparison with zero covers failure of
    // either kind.
    std::function<LONG(HPS)> call;
  };
  const Op ops[] = {
      {"GpiOutlinePath", [](HPS h) { return GpiOutlinePath(h, 1, 0); }},
      {"GpiFillPath", [](HPS h) { return GpiFillPath(h, 1, FPATH_ALTERNATE); }},
      {"GpiStrokePath", [](HPS h) { return GpiStrokePath(h, 1, 0); }},
      {"GpiModifyPath", [](HPS h) { return LONG(GpiModifyPath(h, 1, MPATH_STROKE)); }},
      {"GpiSetClipPath", [](HPS h) { return LONG(GpiSetClipPath(h, 1, SCP_AND)); }},
  };
  // No path yet; a bracket still open; a path a fill has used up.
  const std::vector<std::pair<const char*, std::function<void(Canvas&)>>> states = {
      {"never defined", [](Canvas&) {}},
      {"bracket open",
       [](Canvas& c) {
         GpiBeginPath(c.hps(), 1);
         c.move(10, 10);
         c.line(100, 100);
       }},
      {"used up",
       [](Canvas& c) {
         c.box_path(10, 10, 100, 100);
         GpiSetColor(c.hps(), CLR_BLUE);
         // ASSERT_EQ leaves only this lambda, not the test; the caller goes on with the operation
         // even when the fill fails.
         ASSERT_EQ(GpiFillPath(c.hps(), 1, FPATH_ALTERNATE), GPI_OK);
       }},
  };
  for (const auto& [state, setup] : states) {
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(state) + ": " + op.name);
      Canvas c;
      setup(c);
      // Taken after the setup because the used-up state has already painted a blue box, so a blank
      // canvas cannot be the expected result.
      std::vector<uint32_t> before = c.pels();
      // Red and a wide line make stray drawing show up, even over the blue box.
      GpiSetColor(c.hps(), CLR_RED);
      GpiSetLineWidthGeom(c.hps(), 9);
      EXPECT_EQ(op.call(c.hps()), FALSE);
      GpiSetClipPath(c.hps(), 0, SCP_RESET);
      EXPECT_EQ(c.pels(), before);
    }
  }
}

TEST(PathBracket, BracketsPairUpAndThereIsOnlyPathOne) {
  Canvas c;
  EXPECT_FALSE(GpiEndPath(c.hps()));
  EXPECT_FALSE(GpiBeginPath(c.hps(), 2));
  EXPECT_TRUE(GpiBeginPath(c.hps(), 1));
  // The refused second begin must leave the open bracket alone: the next end succeeds, and the one
  // after it finds nothing to close.
  EXPECT_FALSE(GpiBeginPath(c.hps(), 1));
  EXPECT_TRUE(GpiEndPath(c.hps()));
  EXPECT_FALSE(GpiEndPath(c.hps()));
  // Path 1 is finished at this point, so the failure comes from the number 2.
  EXPECT_EQ(GpiFillPath(c.hps(), 2, 0), GPI_ERROR);
  // A new bracket replaces the finished path.
  c.box_path(10, 10, 50, 50);
  c.box_path(100, 10, 150, 50);
  EXPECT_EQ(GpiFillPath(c.hps(), 1, 0), GPI_OK);
  // (30, 30) lies only in the first box and (120, 30) only in the second, so a path holding both
  // boxes would fail here.
  EXPECT_FALSE(c.inked(30, 30));
  EXPECT_TRUE(c.inked(120, 30));
}

// Sets the same text with the same attributes on two canvases, once drawn directly and once filled
// through a path, then compares pels, total ink and the end position.
TEST(PathBracket, TextInThePathIsTheTextCharStringAtDraws) {
  struct Attrs {
    const char* name;
    POINTL shear;
    GRADIENTL angle;
    double cx, cy;
    double extra, break_extra;
  };
  const Attrs cases[] = {
      {"upright", {0, 1}, {1, 0}, 40, 40, 0, 0},      {"sheared", {2, 3}, {1, 0}, 40, 40, 0, 0},
      {"turned", {0, 1}, {3, 2}, 40, 40, 0, 0},       {"reflected", {0, 1}, {1, 0}, -40, -30, 0, 0},
      {"upside down", {1, -2}, {1, 0}, 40, 40, 0, 0}, {"spaced", {0, 1}, {1, 0}, 30, 50, 3, 7.5},
  };
  for (const Attrs& a : cases) {
    SCOPED_TRACE(a.name);
    Canvas drawn(300, 200), filled(300, 200);
    POINTL ends[2];
    int i = 0;
    for (Canvas* c : {&drawn, &filled}) {
      HPS h = c->hps();
      CreateOutlineFont(h, 1, "Times New Roman Italic", 0, 0);
      GpiSetCharSet(h, 1);
      // FIXED carries 16 fraction bits: 40 becomes 2621440, and a break extra of 7.5 becomes
      // 491520. Negative box sizes mirror the glyphs.
      SIZEF box{FIXED(a.cx * 65536), FIXED(a.cy * 65536)};
      GpiSetCharBox(h, &box);
      GpiSetCharShear(h, &a.shear);
      GpiSetCharAngle(h, &a.angle);
      GpiSetCharExtra(h, FIXED(a.extra * 65536));
      GpiSetCharBreakExtra(h, FIXED(a.break_extra * 65536));
      GpiSetColor(h, CLR_DARKBLUE);
      POINTL start{150, 100};
      if (c == &filled) GpiBeginPath(h, 1);
      // The string has one blank, so the break extra has a place to act.
      ASSERT_EQ(GpiCharStringAt(h, &start, 7, "Ha ha!g"), GPI_OK);
      // Read while the bracket is still open on the filled canvas: text added to a path must
      // advance the position just as drawn text does.
      ends[i++] = c->ps().position();
      if (c == &filled) {
        ASSERT_TRUE(GpiEndPath(h));
        EXPECT_TRUE(c->blank());
        // Winding mode keeps overlapping contours of the same direction solid, where alternate
        // mode would cut holes.
        ASSERT_EQ(GpiFillPath(h, 1, FPATH_WINDING), GPI_OK);
      }
    }
    // Without this floor, two canvases left blank would agree with each other and pass.
    EXPECT_GT(drawn.count([&](int x, int y) { return drawn.pixel(x, y) != kWhite; }), 500);
    // Drawn glyphs stand within a sixteenth of a pel of their outlines:
    // they differ from the filled path by anti-aliasing levels on the
    // edges alone, and hold the same ink.
    const std::vector<bool> edge = edges(filled);
    double ink_drawn = 0, ink_filled = 0;
    int off_edge = 0, worst = 0;
    for (int y = 0; y < filled.h; ++y)
      for (int x = 0; x < filled.w; ++x) {
        ink_drawn += drawn.ink(x, y);
        ink_filled += filled.ink(x, y);
        // Ink differences are scaled to 255 levels, so 0.25 rounds to 64, the largest difference
        // accepted below.
        int diff = int(std::lround(255 * std::fabs(drawn.ink(x, y) - filled.ink(x, y))));
        worst = std::max(worst, diff);
        if (diff > 0 && !near(edge, filled.w, filled.h, x, y, 1)) ++off_edge;
      }
    EXPECT_EQ(off_edge, 0);
    EXPECT_LE(worst, 64);  // a quarter pel
    // Catches a slight thickening or thinning along all the edges, which the limit for single pels
    // would let through.
    EXPECT_NEAR(ink_drawn, ink_filled, 0.01 * ink_filled);
    EXPECT_EQ(ends[0].x, ends[1].x);
    EXPECT_EQ(ends[0].y, ends[1].y);
  }
}

TEST(PathBracket, LinesAndCurvesAddToThePathInsideABracket) {
  Canvas c;
  GpiBeginPath(c.hps(), 1);
  c.move(20, 20);
  c.line(100, 20);
  POINTL curve[3] = {{140, 60}, {140, 100}, {100, 140}};
  // The spline starts at the current position (100, 20); the three points are two controls and the
  // end, (100, 140).
  ASSERT_EQ(GpiPolySpline(c.hps(), 3, curve), GPI_OK);
  c.line(20, 140);  // the fill closes the figure back to (20, 20)
  GpiEndPath(c.hps());
  EXPECT_TRUE(c.blank());
  // The position stays at the end of the last line, since ending the bracket adds no move back to
  // the start.
  EXPECT_EQ(c.ps().position().x, 20);
  EXPECT_EQ(c.ps().position().y, 140);
  GpiSetColor(c.hps(), CLR_RED);
  ASSERT_EQ(GpiFillPath(c.hps(), 1, FPATH_ALTERNATE), GPI_OK);
  EXPECT_EQ(c.pixel(60, 80), kRed);
  // The curve reaches x = (100 + 3 * 140 + 3 * 140 + 100) / 8 = 130 at its middle, where y is 80.
  // So 125 is inside and 145 outside.
  EXPECT_EQ(c.pixel(125, 80), kRed);  // under the curve's bulge
  EXPECT_EQ(c.pixel(145, 80), kWhite);
  EXPECT_EQ(c.pixel(10, 80), kWhite);
}

TEST(PathBracket, OutliningAPathClosesItsOpenFigures) {
  Canvas c;
  GpiBeginPath(c.hps(), 1);
  c.move(20, 20);
  c.line(100, 20);
  c.line(60, 100);
  GpiEndPath(c.hps());
  ASSERT_EQ(GpiOutlinePath(c.hps(), 1, 0), GPI_OK);
  EXPECT_TRUE(c.inked(60, 20));
  // (80, 60) is the middle of the side from (100, 20) to (60, 100); (40, 60) is the middle of the
  // side that was never drawn explicitly.
  EXPECT_TRUE(c.inked(80, 60));
  EXPECT_TRUE(c.inked(40, 60));  // the closing side, back to (20, 20)
  // A point inside the triangle stays white, which tells an outline from a fill.
  EXPECT_EQ(c.pixel(60, 50), kWhite);
}

}  // namespace
