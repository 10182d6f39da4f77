// Cosmetic lines: one or two pels wide from the current position, splines,
// and lines held back until what comes next.
#include <gtest/gtest.h>

#include <functional>

#include "support/canvas.h"

using testing_support::Canvas;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kBlue = 0x0000FF;

TEST(CosmeticLines, AreOneOrTwoPelsWideAndRunFromTheCurrentPosition) {
  for (FIXED width : std::initializer_list<FIXED>{LINEWIDTH_DEFAULT, LINEWIDTH_NORMAL, LINEWIDTH_THICK}) {
    SCOPED_TRACE(width);
    Canvas c;
    ASSERT_TRUE(GpiSetLineWidth(c.hps(), width));
    double want = width == LINEWIDTH_THICK ? 2 : 1;
    c.move(20, 40);
    c.line(120, 40);
    c.line(120, 130);  // continues from where the last line ended
    double across = 0, up = 0;
    for (int y = 30; y <= 50; ++y) across += c.ink(70, y);
    for (int x = 110; x <= 130; ++x) up += c.ink(x, 90);
    EXPECT_NEAR(across, want, 0.05);
    EXPECT_NEAR(up, want, 0.05);
    // Both end pels are drawn, nothing beyond them.
    EXPECT_TRUE(c.inked(20, 40));
    EXPECT_TRUE(c.inked(120, 130));
    EXPECT_LT(c.ink(18, 40), 0.05);
    EXPECT_LT(c.ink(120, 132), 0.05);
  }
}

TEST(CosmeticLines, ASplineIsOneCubicFromTheCurrentPosition) {
  Canvas c;
  c.move(10, 100);
  POINTL pts[3] = {{50, 140}, {90, 60}, {130, 100}};
  ASSERT_EQ(GpiPolySpline(c.hps(), 3, pts), GPI_OK);
  // On the curve: its ends and its middle, B(1/2) = (70, 100); its
  // control points are off it.
  EXPECT_TRUE(c.inked(10, 100));
  EXPECT_TRUE(c.inked(70, 100));
  EXPECT_TRUE(c.inked(130, 100));
  EXPECT_FALSE(c.inked(50, 140));
  EXPECT_FALSE(c.inked(90, 60));
  // Above the chord over the first half, below it over the second.
  EXPECT_TRUE(c.count([&](int x, int y) { return x == 40 && y > 105 && c.inked(x, y); }) > 0);
  EXPECT_TRUE(c.count([&](int x, int y) { return x == 100 && y < 95 && c.inked(x, y); }) > 0);
  EXPECT_EQ(c.ps().position().x, 130);
  EXPECT_EQ(c.ps().position().y, 100);
}

// Lines in one colour are held back and stroked together; whatever comes
// next must still land over them, and a clip set after them must not cut
// them. A red line along row 75, then something over its right half.
TEST(CosmeticLines, LinesHeldBackArePaintedBeforeWhatComesNext) {
  struct Case {
    const char* what;
    std::function<void(Canvas&)> then;
    uint32_t left, right;  // the pels at (50, 75) and (150, 75)
  };
  const Case cases[] = {
      {"a line in another colour",
       [](Canvas& c) {
         GpiSetColor(c.hps(), CLR_BLUE);
         c.move(100, 75);
         c.line(199, 75);
       },
       kRed, kBlue},
      {"a filled box",
       [](Canvas& c) {
         GpiSetColor(c.hps(), CLR_BLUE);
         c.box(DRO_FILL, 100, 0, 199, 149);
       },
       kRed, kBlue},
      {"a filled path",
       [](Canvas& c) {
         GpiSetColor(c.hps(), CLR_BLUE);
         c.box_path(100, 0, 199, 149);
         GpiFillPath(c.hps(), 1, 0);
       },
       kRed, kBlue},
      {"a clip path, then a line over all the row",
       [](Canvas& c) {
         c.box_path(100, 0, 199, 149);
         GpiSetClipPath(c.hps(), 1, SCP_AND);
         GpiSetColor(c.hps(), CLR_BLUE);
         c.move(0, 75);
         c.line(199, 75);
       },
       kRed, kBlue},
      {"the erase", [](Canvas& c) { GpiErase(c.hps()); }, kWhite, kWhite},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Canvas c;
    GpiSetColor(c.hps(), CLR_RED);
    c.move(0, 75);
    c.line(199, 75);
    k.then(c);
    EXPECT_EQ(c.pixel(50, 75), k.left);
    EXPECT_EQ(c.pixel(150, 75), k.right);
  }
}

}  // namespace
