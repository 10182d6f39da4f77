// Areas and their patterns: fill rules, boxes, the pattern families, and
// line and area attributes that refuse bad values.
#include <gtest/gtest.h>

#include <vector>

#include "gpi/draw.h"
#include "support/canvas.h"

using testing_support::Canvas;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF;

TEST(Areas, AlternateLeavesNestedFiguresHollowWindingFillsThem) {
  for (LONG rule : std::initializer_list<LONG>{FPATH_ALTERNATE, FPATH_WINDING}) {
    SCOPED_TRACE(rule);
    Canvas c;
    GpiBeginPath(c.hps(), 1);
    c.box(DRO_FILL, 20, 20, 180, 130);
    c.box(DRO_FILL, 60, 50, 140, 100);  // same direction as the outer one
    GpiEndPath(c.hps());
    GpiSetColor(c.hps(), CLR_BLUE);
    ASSERT_EQ(GpiFillPath(c.hps(), 1, rule), GPI_OK);
    EXPECT_EQ(c.pixel(40, 75), kBlue);
    EXPECT_EQ(c.pixel(100, 75), rule == FPATH_WINDING ? kBlue : kWhite);
    EXPECT_EQ(c.pixel(10, 75), kWhite);
  }
}

TEST(Areas, AFilledBoxCoversThePelsOfBothCorners) {
  Canvas whole(200, 150);
  GpiSetColor(whole.hps(), CLR_RED);
  // The far corner lies one pel beyond the 200 by 150 canvas, so the fill must reach every edge.
  whole.box(DRO_FILL, 0, 0, 200, 150);
  EXPECT_EQ(whole.count([&](int x, int y) { return whole.pixel(x, y) != kRed; }), 0);

  Canvas c;
  c.box(DRO_FILL, 30, 60, 10, 20);  // corners in either order
  // Both corners count: x from 10 to 30 is 21 pels and y from 20 to 60 is 41.
  EXPECT_EQ(c.count([&](int x, int y) { return c.pixel(x, y) == kBlack; }), 21 * 41);
  EXPECT_EQ(c.pixel(10, 20), kBlack);
  EXPECT_EQ(c.pixel(30, 60), kBlack);
  EXPECT_EQ(c.pixel(9, 40), kWhite);
  EXPECT_EQ(c.pixel(31, 40), kWhite);
  // The current position stays where the box started.
  EXPECT_EQ(c.ps().position().x, 30);
  EXPECT_EQ(c.ps().position().y, 60);
}

TEST(Areas, OutlinedAndRoundedBoxes) {
  Canvas c;
  c.box(DRO_OUTLINE, 20, 20, 80, 80);
  EXPECT_TRUE(c.inked(20, 50));
  EXPECT_TRUE(c.inked(80, 50));
  EXPECT_TRUE(c.inked(50, 80));
  EXPECT_EQ(c.pixel(50, 50), kWhite);

  // The corner curves have a radius of 20, so the straight part of the lower edge runs from x =
  // 120 to 160. The pel (101, 21) is 19 off the curve's centre (120, 40) in both directions, about
  // 27 away, and so stays white.
  c.box(DRO_OUTLINEFILL, 100, 20, 180, 80, 40);  // corner ellipses 40 across
  EXPECT_EQ(c.pixel(140, 50), kBlack);
  EXPECT_EQ(c.pixel(140, 20), kBlack);  // mid-edge, straight part
  EXPECT_EQ(c.pixel(101, 21), kWhite);  // the corner is rounded off
  EXPECT_EQ(c.pixel(179, 79), kWhite);
  // Rounding never exceeds half the box: a full ellipse at most.
  c.box(DRO_FILL, 20, 100, 60, 140, 1000);
  EXPECT_EQ(c.pixel(40, 120), kBlack);
  EXPECT_EQ(c.pixel(40, 139), kBlack);
  EXPECT_EQ(c.pixel(23, 103), kWhite);
}

// --- Area patterns ----------------------------------------------------------

// The pels a pattern sets in the cell at world (8..15, 8..15), filled over
// a larger box so the cell lies well inside it.
std::vector<std::vector<bool>> cell(LONG pattern) {
  Canvas c(40, 40);
  GpiSetPattern(c.hps(), pattern);
  c.box(DRO_FILL, 0, 0, 39, 39);
  std::vector<std::vector<bool>> out(8, std::vector<bool>(8));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint32_t p = c.pixel(8 + x, 8 + y);
      // Pattern pels must be fully set or fully clear; a grey one would mean that the pattern was
      // smoothed or shifted off the pel grid.
      EXPECT_TRUE(p == kBlack || p == kWhite) << std::hex << p;
      // The first index is the column x and the second the row y, as the shape tests below expect.
      out[size_t(x)][size_t(y)] = p == kBlack;
    }
  return out;
}

int pels(const std::vector<std::vector<bool>>& c) {
  int n = 0;
  for (const auto& col : c)
    for (bool b : col) n += b;
  return n;
}

TEST(Patterns, HatchIsAGridAnchoredAtTheDeviceOriginThatLeavesItsGapsAlone) {
  Canvas c;
  GpiSetColor(c.hps(), CLR_RED);
  c.box(DRO_FILL, 0, 0, 199, 149);
  GpiSetColor(c.hps(), CLR_BLUE);
  ASSERT_TRUE(GpiSetPattern(c.hps(), PATSYM_HATCH));
  c.box(DRO_FILL, 3, 5, 60, 50);  // not on the pattern's grid
  // Compares every pel of the canvas with the expected colour. In the box, (8, 20) is on a line
  // and blue, while (9, 20) is in a gap and must still show the red beneath. Lines counted from
  // the box's own corner would fall at x = 3, 11 and so on, and fail.
  int wrong = c.count([&](int x, int y) {
    bool in = x >= 3 && x <= 60 && y >= 5 && y <= 50;
    bool line = x % 8 == 0 || y % 8 == 0;
    return c.pixel(x, y) != (in && line ? kBlue : kRed);
  });
  EXPECT_EQ(wrong, 0);
}

TEST(Patterns, EachFamilyHasItsShape) {
  auto solid = cell(PATSYM_SOLID);
  EXPECT_EQ(pels(solid), 64);
  EXPECT_EQ(cell(PATSYM_DEFAULT), solid);
  EXPECT_EQ(pels(cell(PATSYM_NOSHADE)), 0);
  EXPECT_EQ(pels(cell(PATSYM_BLANK)), 0);

  auto vert = cell(PATSYM_VERT), horiz = cell(PATSYM_HORIZ);
  auto half = cell(PATSYM_HALFTONE), diaghatch = cell(PATSYM_DIAGHATCH);
  auto up1 = cell(PATSYM_DIAG1), up2 = cell(PATSYM_DIAG2), down1 = cell(PATSYM_DIAG3), down2 = cell(PATSYM_DIAG4);
  for (int x = 0; x < 8; ++x)
    for (int y = 0; y < 8; ++y) {
      SCOPED_TRACE(testing::Message() << "(" << x << "," << y << ")");
      // Neighbours wrap around at the cell's edge, because the pattern repeats every 8 pels. jm is
      // the row below: adding 7 instead of subtracting 1 keeps it from going negative, so y = 0
      // gives 7.
      size_t i = size_t(x), j = size_t(y), i1 = size_t((x + 1) % 8), j1 = size_t((y + 1) % 8), jm = size_t((y + 7) % 8);
      EXPECT_EQ(vert[i][j], vert[i][j1]);    // vertical lines
      EXPECT_EQ(horiz[i][j], horiz[i1][j]);  // horizontal lines
      EXPECT_NE(half[i][j], half[i1][j]);    // a chequer board
      EXPECT_EQ(up1[i][j], up1[i1][j1]);     // rising lines
      EXPECT_EQ(up2[i][j], up2[i1][j1]);
      EXPECT_EQ(down1[i][j], down1[i1][jm]);  // falling lines
      EXPECT_EQ(down2[i][j], down2[i1][jm]);
      EXPECT_EQ(diaghatch[i][j], up1[i][j] || down1[i][j]);
      // The heavier diagonal must contain the lighter one of the same direction.
      if (up1[i][j]) {
        EXPECT_TRUE(up2[i][j]);
      }
      if (down1[i][j]) {
        EXPECT_TRUE(down2[i][j]);
      }
    }
  // Together with the neighbour checks the counts fix the number of lines: 8 pels are one full
  // line in the cell and 16 are two.
  EXPECT_EQ(pels(vert), 8);
  EXPECT_EQ(pels(horiz), 8);
  EXPECT_EQ(pels(up1), 8);
  EXPECT_EQ(pels(up2), 16);
  EXPECT_EQ(pels(down1), 8);
  EXPECT_EQ(pels(down2), 16);
  // That makes 8 + 8 - 2 = 14.
  EXPECT_EQ(pels(diaghatch), 14);  // the two sets of lines cross at two pels

  // The dense family thins out step by step, each holding the next.
  std::vector<std::vector<bool>> denser = solid;
  // The loop relies on the PATSYM_DENSE values being consecutive. Starting from the solid cell
  // also requires the first step to be thinner than solid.
  for (LONG p = PATSYM_DENSE1; p <= PATSYM_DENSE8; ++p) {
    SCOPED_TRACE(p);
    auto d = cell(p);
    EXPECT_LT(pels(d), pels(denser));
    EXPECT_GT(pels(d), 0);
    for (size_t i = 0; i < 8; ++i)
      for (size_t j = 0; j < 8; ++j)
        if (d[i][j]) {
          EXPECT_TRUE(denser[i][j]);
        }
    denser = d;
  }
}

// Every index of the default colour table paints the colour the public
// header gives it; indices outside it are refused and the colour stays.
TEST(Colours, EachIndexPaintsItsColour) {
  struct Case {
    LONG index;
    uint32_t rgb;
  };
  const Case table[] = {
      {CLR_DEFAULT, 0x000000},  {CLR_WHITE, 0xFFFFFF},   {CLR_BLACK, 0x000000},    {CLR_BACKGROUND, 0xFFFFFF},
      {CLR_BLUE, 0x0000FF},     {CLR_RED, 0xFF0000},     {CLR_PINK, 0xFF00FF},     {CLR_GREEN, 0x00FF00},
      {CLR_CYAN, 0x00FFFF},     {CLR_YELLOW, 0xFFFF00},  {CLR_NEUTRAL, 0x000000},  {CLR_DARKGRAY, 0x808080},
      {CLR_DARKBLUE, 0x000080}, {CLR_DARKRED, 0x800000}, {CLR_DARKPINK, 0x800080}, {CLR_DARKGREEN, 0x008000},
      {CLR_DARKCYAN, 0x008080}, {CLR_BROWN, 0x808000},   {CLR_PALEGRAY, 0xCCCCCC},
  };
  for (const Case& c : table) {
    Canvas canvas(8, 8);
    GpiSetColor(canvas.hps(), CLR_BLUE);
    canvas.box(DRO_FILL, 0, 0, 8, 8);  // blue first, so white and black show
    ASSERT_TRUE(GpiSetColor(canvas.hps(), c.index)) << c.index;
    canvas.box(DRO_FILL, 0, 0, 8, 8);
    EXPECT_EQ(canvas.pixel(4, 4), c.rgb) << "index " << c.index;
  }
  Canvas canvas(8, 8);
  ASSERT_TRUE(GpiSetColor(canvas.hps(), CLR_RED));
  const LONG refused[] = {CLR_TRUE, CLR_FALSE, -6, CLR_PALEGRAY + 1};
  for (LONG index : refused) EXPECT_FALSE(GpiSetColor(canvas.hps(), index)) << index;
  canvas.box(DRO_FILL, 0, 0, 8, 8);
  EXPECT_EQ(canvas.pixel(4, 4), kRed);
}

TEST(Attributes, BadValuesAreRefusedAndTheAttributeInForceStays) {
  Canvas c;
  HPS h = c.hps();
  tl::gpi::PresSpace& ps = c.ps();
  EXPECT_EQ(ps.pattern, PATSYM_DEFAULT);
  // Valid values go in first, so that the checks after the refused calls can tell an attribute
  // left alone from one changed by the bad value.
  ASSERT_TRUE(GpiSetPattern(h, PATSYM_DIAG2));
  ASSERT_TRUE(GpiSetLineWidth(h, LINEWIDTH_THICK));
  ASSERT_TRUE(GpiSetLineWidthGeom(h, 7));
  ASSERT_TRUE(GpiSetLineEnd(h, LINEEND_ROUND));
  ASSERT_TRUE(GpiSetLineJoin(h, LINEJOIN_MITRE));
  EXPECT_FALSE(GpiSetPattern(h, 20));
  EXPECT_FALSE(GpiSetPattern(h, -1));
  EXPECT_FALSE(GpiSetLineWidth(h, -LINEWIDTH_NORMAL));
  EXPECT_FALSE(GpiSetLineWidthGeom(h, -1));
  EXPECT_FALSE(GpiSetLineEnd(h, 4));
  EXPECT_FALSE(GpiSetLineJoin(h, -1));
  EXPECT_EQ(ps.pattern, PATSYM_DIAG2);
  EXPECT_EQ(ps.line_width, LINEWIDTH_THICK);
  EXPECT_EQ(ps.line_width_geom, 7);
  EXPECT_EQ(ps.line_end, LINEEND_ROUND);
  EXPECT_EQ(ps.line_join, LINEJOIN_MITRE);
  POINTL p[4] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}};
  // A spline takes three points for each curve, so neither 4 points nor 0 make up whole curves.
  EXPECT_EQ(GpiPolySpline(h, 4, p), GPI_ERROR);
  EXPECT_EQ(GpiPolySpline(h, 0, p), GPI_ERROR);
  EXPECT_EQ(GpiBox(h, 0, p, 0, 0), GPI_ERROR);
  EXPECT_EQ(GpiBox(h, 4, p, 0, 0), GPI_ERROR);
  EXPECT_EQ(GpiLine(NULLHANDLE, p), GPI_ERROR);
  // None of the refused drawing calls may have left ink.
  EXPECT_TRUE(c.blank());
}

}  // namespace
