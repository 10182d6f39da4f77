// The path bracket and the uses of a path, cosmetic and wide lines, boxes,
// area patterns and clip paths, judged on the pels they paint.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "gpi/draw.h"
#include "shell/toolkit.h"
#include "stroke/stroke.h"
#include "support/surface.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

// An erased presentation space with helpers to read what was painted.
class Canvas : public testing_support::MemoryPS {
 public:
  explicit Canvas(int width = 200, int height = 150) : MemoryPS(width, height), w(width), h(height) { GpiErase(hps()); }
  // How much black ink a pel holds, 0 (white) to 1 (black).
  double ink(int x, int y) const { return 1.0 - (pixel(x, y) & 0xFF) / 255.0; }
  bool inked(int x, int y) const { return ink(x, y) > 0.5; }
  std::vector<uint32_t> pels() const {
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(pixel(x, y));
    return out;
  }
  int count(const std::function<bool(int, int)>& pred) const {
    int n = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) n += pred(x, y) ? 1 : 0;
    return n;
  }
  bool blank() const {
    return count([&](int x, int y) { return pixel(x, y) != kWhite; }) == 0;
  }
  // Path drawing in one call each.
  void move(LONG x, LONG y) {
    POINTL p{x, y};
    GpiMove(hps(), &p);
  }
  void line(LONG x, LONG y) {
    POINTL p{x, y};
    GpiLine(hps(), &p);
  }
  void box(LONG control, LONG x0, LONG y0, LONG x1, LONG y1, LONG round = 0) {
    move(x0, y0);
    POINTL p{x1, y1};
    GpiBox(hps(), control, &p, round, round);
  }
  // Path 1 as the box, finished.
  void box_path(LONG x0, LONG y0, LONG x1, LONG y1) {
    GpiBeginPath(hps(), 1);
    box(DRO_OUTLINE, x0, y0, x1, y1);
    GpiEndPath(hps());
  }
  // The V of the line end and join demo, and a closed triangle, as path 1.
  void figures() {
    GpiBeginPath(hps(), 1);
    move(20, 110);
    line(50, 30);
    line(80, 110);
    move(110, 30);
    line(180, 40);
    line(140, 120);
    line(110, 30);
    GpiEndPath(hps());
  }

  int w, h;
};

// Pels of a where the ink changes within a pel's distance: the edge of
// what was painted.
std::vector<bool> edges(const Canvas& a) {
  std::vector<bool> out(size_t(a.w * a.h));
  for (int y = 1; y + 1 < a.h; ++y)
    for (int x = 1; x + 1 < a.w; ++x) {
      bool in = a.inked(x, y);
      bool edge = in != a.inked(x + 1, y) || in != a.inked(x - 1, y) || in != a.inked(x, y + 1) ||
                  in != a.inked(x, y - 1) || (a.ink(x, y) > 0.1 && a.ink(x, y) < 0.9);
      out[size_t(y * a.w + x)] = edge;
    }
  return out;
}

bool near(const std::vector<bool>& set, int w, int h, int x, int y, int r) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      int u = x + dx, v = y + dy;
      if (u >= 0 && v >= 0 && u < w && v < h && set[size_t(v * w + u)]) return true;
    }
  return false;
}

// --- The path bracket -------------------------------------------------------

TEST(PathBracket, PathOperationsWithoutAFinishedPathFailAndDrawNothing) {
  struct Op {
    const char* name;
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
         ASSERT_EQ(GpiFillPath(c.hps(), 1, FPATH_ALTERNATE), GPI_OK);
       }},
  };
  for (const auto& [state, setup] : states) {
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(state) + ": " + op.name);
      Canvas c;
      setup(c);
      std::vector<uint32_t> before = c.pels();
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
  EXPECT_FALSE(GpiBeginPath(c.hps(), 1));
  EXPECT_TRUE(GpiEndPath(c.hps()));
  EXPECT_FALSE(GpiEndPath(c.hps()));
  EXPECT_EQ(GpiFillPath(c.hps(), 2, 0), GPI_ERROR);
  // A new bracket replaces the finished path.
  c.box_path(10, 10, 50, 50);
  c.box_path(100, 10, 150, 50);
  EXPECT_EQ(GpiFillPath(c.hps(), 1, 0), GPI_OK);
  EXPECT_FALSE(c.inked(30, 30));
  EXPECT_TRUE(c.inked(120, 30));
}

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
      SIZEF box{FIXED(a.cx * 65536), FIXED(a.cy * 65536)};
      GpiSetCharBox(h, &box);
      GpiSetCharShear(h, &a.shear);
      GpiSetCharAngle(h, &a.angle);
      GpiSetCharExtra(h, FIXED(a.extra * 65536));
      GpiSetCharBreakExtra(h, FIXED(a.break_extra * 65536));
      GpiSetColor(h, CLR_DARKBLUE);
      POINTL start{150, 100};
      if (c == &filled) GpiBeginPath(h, 1);
      ASSERT_EQ(GpiCharStringAt(h, &start, 7, "Ha ha!g"), GPI_OK);
      ends[i++] = c->ps().position();
      if (c == &filled) {
        ASSERT_TRUE(GpiEndPath(h));
        EXPECT_TRUE(c->blank());
        ASSERT_EQ(GpiFillPath(h, 1, FPATH_WINDING), GPI_OK);
      }
    }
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
        int diff = int(std::lround(255 * std::fabs(drawn.ink(x, y) - filled.ink(x, y))));
        worst = std::max(worst, diff);
        if (diff > 0 && !near(edge, filled.w, filled.h, x, y, 1)) ++off_edge;
      }
    EXPECT_EQ(off_edge, 0);
    EXPECT_LE(worst, 64);  // a quarter pel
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
  ASSERT_EQ(GpiPolySpline(c.hps(), 3, curve), GPI_OK);
  c.line(20, 140);  // the fill closes the figure back to (20, 20)
  GpiEndPath(c.hps());
  EXPECT_TRUE(c.blank());
  EXPECT_EQ(c.ps().position().x, 20);
  EXPECT_EQ(c.ps().position().y, 140);
  GpiSetColor(c.hps(), CLR_RED);
  ASSERT_EQ(GpiFillPath(c.hps(), 1, FPATH_ALTERNATE), GPI_OK);
  EXPECT_EQ(c.pixel(60, 80), kRed);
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
  EXPECT_TRUE(c.inked(80, 60));
  EXPECT_TRUE(c.inked(40, 60));  // the closing side, back to (20, 20)
  EXPECT_EQ(c.pixel(60, 50), kWhite);
}

// --- Cosmetic lines ---------------------------------------------------------

TEST(CosmeticLines, AreOneOrTwoPelsWideAndRunFromTheCurrentPosition) {
  for (FIXED width : {LINEWIDTH_DEFAULT, LINEWIDTH_NORMAL, LINEWIDTH_THICK}) {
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

// --- Areas ------------------------------------------------------------------

TEST(Areas, AlternateLeavesNestedFiguresHollowWindingFillsThem) {
  for (LONG rule : {FPATH_ALTERNATE, FPATH_WINDING}) {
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
  whole.box(DRO_FILL, 0, 0, 200, 150);
  EXPECT_EQ(whole.count([&](int x, int y) { return whole.pixel(x, y) != kRed; }), 0);

  Canvas c;
  c.box(DRO_FILL, 30, 60, 10, 20);  // corners in either order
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
      EXPECT_TRUE(p == kBlack || p == kWhite) << std::hex << p;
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
      size_t i = size_t(x), j = size_t(y), i1 = size_t((x + 1) % 8), j1 = size_t((y + 1) % 8), jm = size_t((y + 7) % 8);
      EXPECT_EQ(vert[i][j], vert[i][j1]);    // vertical lines
      EXPECT_EQ(horiz[i][j], horiz[i1][j]);  // horizontal lines
      EXPECT_NE(half[i][j], half[i1][j]);    // a chequer board
      EXPECT_EQ(up1[i][j], up1[i1][j1]);     // rising lines
      EXPECT_EQ(up2[i][j], up2[i1][j1]);
      EXPECT_EQ(down1[i][j], down1[i1][jm]);  // falling lines
      EXPECT_EQ(down2[i][j], down2[i1][jm]);
      EXPECT_EQ(diaghatch[i][j], up1[i][j] || down1[i][j]);
      if (up1[i][j]) {
        EXPECT_TRUE(up2[i][j]);
      }
      if (down1[i][j]) {
        EXPECT_TRUE(down2[i][j]);
      }
    }
  EXPECT_EQ(pels(vert), 8);
  EXPECT_EQ(pels(horiz), 8);
  EXPECT_EQ(pels(up1), 8);
  EXPECT_EQ(pels(up2), 16);
  EXPECT_EQ(pels(down1), 8);
  EXPECT_EQ(pels(down2), 16);
  EXPECT_EQ(pels(diaghatch), 14);  // the two sets of lines cross at two pels

  // The dense family thins out step by step, each holding the next.
  std::vector<std::vector<bool>> denser = solid;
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

TEST(Attributes, BadValuesAreRefusedAndTheAttributeInForceStays) {
  Canvas c;
  HPS h = c.hps();
  tl::gpi::PresSpace& ps = c.ps();
  EXPECT_EQ(ps.pattern, PATSYM_DEFAULT);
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
  EXPECT_EQ(GpiPolySpline(h, 4, p), GPI_ERROR);
  EXPECT_EQ(GpiPolySpline(h, 0, p), GPI_ERROR);
  EXPECT_EQ(GpiBox(h, 0, p, 0, 0), GPI_ERROR);
  EXPECT_EQ(GpiBox(h, 4, p, 0, 0), GPI_ERROR);
  EXPECT_EQ(GpiLine(NULLHANDLE, p), GPI_ERROR);
  EXPECT_TRUE(c.blank());
}

// --- Wide lines -------------------------------------------------------------

// A horizontal wide line 20 wide from (50, 75) to (150, 75): its ink across
// the middle, and along the middle row and a row 8 above it.
struct Band {
  double across, middle, high;
};

Band stroke_bar(LONG end, LONG join = LINEJOIN_DEFAULT) {
  Canvas c;
  GpiSetLineWidthGeom(c.hps(), 20);
  GpiSetLineEnd(c.hps(), end);
  GpiSetLineJoin(c.hps(), join);
  GpiBeginPath(c.hps(), 1);
  c.move(50, 75);
  c.line(150, 75);
  GpiEndPath(c.hps());
  EXPECT_EQ(GpiStrokePath(c.hps(), 1, 0), GPI_OK);
  Band b{0, 0, 0};
  for (int y = 0; y < c.h; ++y) b.across += c.ink(100, y);
  for (int x = 0; x < c.w; ++x) b.middle += c.ink(x, 75), b.high += c.ink(x, 83);
  return b;
}

TEST(WideLines, AreTheGeometricWidthAcrossWithEachEnd) {
  struct Case {
    LONG end;
    double middle, high;  // lengths of ink along the two rows
  };
  const Case cases[] = {
      {LINEEND_DEFAULT, 100, 100},
      {LINEEND_FLAT, 100, 100},
      {LINEEND_SQUARE, 120, 120},
      {LINEEND_ROUND, 120, 100 + 2 * std::sqrt(100.0 - 64.0)},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.end);
    Band b = stroke_bar(k.end);
    EXPECT_NEAR(b.across, 20, 0.1);
    EXPECT_NEAR(b.middle, k.middle, 0.6);
    EXPECT_NEAR(b.high, k.high, 0.6);
  }
}

TEST(WideLines, JoinsAtACorner) {
  // A right angle at (140, 40): the outer corner of the band is the square
  // (140..150, 30..40). (148, 32) lies beyond the bevel and the round join,
  // (147, 35) beyond the bevel only.
  struct Case {
    LONG join;
    bool far_corner, near_corner;
  };
  const Case cases[] = {
      {LINEJOIN_DEFAULT, false, false},
      {LINEJOIN_BEVEL, false, false},
      {LINEJOIN_ROUND, false, true},
      {LINEJOIN_MITRE, true, true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.join);
    Canvas c;
    GpiSetLineWidthGeom(c.hps(), 20);
    GpiSetLineJoin(c.hps(), k.join);
    GpiBeginPath(c.hps(), 1);
    c.move(40, 40);
    c.line(140, 40);
    c.line(140, 140);
    GpiEndPath(c.hps());
    ASSERT_EQ(GpiStrokePath(c.hps(), 1, 0), GPI_OK);
    EXPECT_EQ(c.inked(148, 32), k.far_corner);
    EXPECT_EQ(c.inked(147, 35), k.near_corner);
    EXPECT_TRUE(c.inked(140, 31));
    EXPECT_FALSE(c.inked(140, 29));
  }
}

TEST(WideLines, ClosedFiguresHaveJoinsAllRoundAndNoEnds) {
  std::vector<uint32_t> first;
  for (LONG end : {LINEEND_FLAT, LINEEND_SQUARE, LINEEND_ROUND}) {
    SCOPED_TRACE(end);
    Canvas c;
    GpiSetLineWidthGeom(c.hps(), 16);
    GpiSetLineEnd(c.hps(), end);
    GpiSetLineJoin(c.hps(), LINEJOIN_MITRE);
    c.box_path(40, 40, 160, 110);
    ASSERT_EQ(GpiStrokePath(c.hps(), 1, 0), GPI_OK);
    // Every corner mitred, the figure's start (40, 40) too.
    for (POINTL p : {POINTL{33, 33}, POINTL{167, 33}, POINTL{167, 117}, POINTL{33, 117}}) {
      EXPECT_TRUE(c.inked(p.x, p.y)) << p.x << "," << p.y;
    }
    EXPECT_FALSE(c.inked(30, 30));
    EXPECT_EQ(c.pixel(100, 75), kWhite);
    if (first.empty())
      first = c.pels();
    else
      EXPECT_EQ(c.pels(), first);
  }
}

// Closed is what the figure says, not where its points lie: an open figure
// that comes back to its start has ends there, and a closed figure of two
// points has joins at both.
TEST(WideLines, AFigureIsClosedOnlyWhenItIsClosed) {
  struct Case {
    LONG end, join;
    POINTL probe;
    bool inked;
  };
  // The open square back at (40, 40), 20 wide: the ends at the corner, not
  // a bevel join (which would leave both probes blank).
  for (const Case& c :
       {Case{LINEEND_SQUARE, LINEJOIN_BEVEL, {32, 32}, true}, Case{LINEEND_ROUND, LINEJOIN_BEVEL, {34, 34}, true},
        Case{LINEEND_FLAT, LINEJOIN_BEVEL, {34, 34}, false}}) {
    SCOPED_TRACE(c.end);
    Canvas k;
    GpiSetLineWidthGeom(k.hps(), 20);
    GpiSetLineEnd(k.hps(), c.end);
    GpiSetLineJoin(k.hps(), c.join);
    GpiBeginPath(k.hps(), 1);
    k.move(40, 40);
    k.line(140, 40);
    k.line(140, 120);
    k.line(40, 120);
    k.line(40, 40);
    GpiEndPath(k.hps());
    ASSERT_EQ(GpiStrokePath(k.hps(), 1, 0), GPI_OK);
    EXPECT_EQ(k.inked(c.probe.x, c.probe.y), c.inked);
  }
  // A box of no height is a closed figure there and back: round joins at
  // both tips, though the end is flat.
  Canvas k;
  GpiSetLineWidthGeom(k.hps(), 20);
  GpiSetLineEnd(k.hps(), LINEEND_FLAT);
  GpiSetLineJoin(k.hps(), LINEJOIN_ROUND);
  k.box_path(50, 75, 150, 75);
  ASSERT_EQ(GpiStrokePath(k.hps(), 1, 0), GPI_OK);
  EXPECT_TRUE(k.inked(43, 75));
  EXPECT_TRUE(k.inked(157, 75));
}

TEST(WideLines, TheModifiedPathIsTheOutlineOfTheStroke) {
  for (LONG end : {LINEEND_FLAT, LINEEND_SQUARE, LINEEND_ROUND}) {
    for (LONG join : {LINEJOIN_BEVEL, LINEJOIN_ROUND, LINEJOIN_MITRE}) {
      SCOPED_TRACE(testing::Message() << "end " << end << ", join " << join);
      Canvas stroked, filled, outlined;
      for (Canvas* c : {&stroked, &filled, &outlined}) {
        GpiSetLineWidthGeom(c->hps(), 14);
        GpiSetLineEnd(c->hps(), end);
        GpiSetLineJoin(c->hps(), join);
        c->figures();
      }
      ASSERT_EQ(GpiStrokePath(stroked.hps(), 1, 0), GPI_OK);
      ASSERT_TRUE(GpiModifyPath(filled.hps(), 1, MPATH_STROKE));
      EXPECT_TRUE(filled.blank());  // modifying draws nothing
      ASSERT_EQ(GpiFillPath(filled.hps(), 1, FPATH_ALTERNATE), GPI_OK);
      EXPECT_EQ(filled.pels(), stroked.pels());

      ASSERT_TRUE(GpiModifyPath(outlined.hps(), 1, MPATH_STROKE));
      ASSERT_EQ(GpiOutlinePath(outlined.hps(), 1, 0), GPI_OK);
      std::vector<bool> edge = edges(stroked), ink(size_t(outlined.w * outlined.h));
      for (int y = 0; y < outlined.h; ++y)
        for (int x = 0; x < outlined.w; ++x) ink[size_t(y * outlined.w + x)] = outlined.inked(x, y);
      int off_edge = 0, unlined = 0;
      for (int y = 0; y < outlined.h; ++y)
        for (int x = 0; x < outlined.w; ++x) {
          if (ink[size_t(y * outlined.w + x)] && !near(edge, stroked.w, stroked.h, x, y, 1)) ++off_edge;
          if (edge[size_t(y * stroked.w + x)] && !near(ink, outlined.w, outlined.h, x, y, 1)) ++unlined;
        }
      EXPECT_EQ(off_edge, 0);
      EXPECT_EQ(unlined, 0);
    }
  }
}

// Outline pels of the modified path that lie inside the stroked band, more
// than a pel from its edge: loops or spikes where offset curves cross.
int ink_inside_band(const std::function<void(Canvas&)>& define, LONG width) {
  Canvas stroked(400, 300), outlined(400, 300);
  for (Canvas* c : {&stroked, &outlined}) {
    GpiSetLineWidthGeom(c->hps(), width);
    GpiSetLineJoin(c->hps(), LINEJOIN_ROUND);
    define(*c);
  }
  EXPECT_EQ(GpiStrokePath(stroked.hps(), 1, 0), GPI_OK);
  EXPECT_TRUE(GpiModifyPath(outlined.hps(), 1, MPATH_STROKE));
  EXPECT_EQ(GpiOutlinePath(outlined.hps(), 1, 0), GPI_OK);
  std::vector<bool> edge = edges(stroked);
  EXPECT_GT(stroked.count([&](int x, int y) { return stroked.inked(x, y); }), 1000);
  return outlined.count([&](int x, int y) {
    return outlined.ink(x, y) > 0.2 && stroked.ink(x, y) > 0.99 && !near(edge, stroked.w, stroked.h, x, y, 2);
  });
}

TEST(WideLines, NoLoopsInsideTheBandWhereCurvesTurnTighterThanTheWidth) {
  // Text contours, with tight curves and serifs.
  EXPECT_EQ(ink_inside_band(
                [](Canvas& c) {
                  CreateOutlineFont(c.hps(), 1, "Times New Roman Italic", 0, 0);
                  GpiSetCharSet(c.hps(), 1);
                  ScaleOutlineFont(c.hps(), 1440, 1440);
                  GpiBeginPath(c.hps(), 1);
                  POINTL start{10, 100};
                  GpiCharStringAt(c.hps(), &start, 4, "eg&s");
                  GpiEndPath(c.hps());
                },
                12),
            0);
  // A curve whose bend is far tighter than the half width.
  EXPECT_EQ(ink_inside_band(
                [](Canvas& c) {
                  GpiBeginPath(c.hps(), 1);
                  c.move(100, 100);
                  POINTL pts[3] = {{300, 250}, {300, -50}, {100, 200}};
                  GpiPolySpline(c.hps(), 3, pts);
                  GpiEndPath(c.hps());
                },
                40),
            0);
}

TEST(WideLines, AWidthBelowOneIsTheThinnestLine) {
  for (LONG width : {0, 1}) {
    SCOPED_TRACE(width);
    Canvas c;
    GpiSetLineWidthGeom(c.hps(), width);
    GpiBeginPath(c.hps(), 1);
    c.move(20, 75);
    c.line(180, 75);
    GpiEndPath(c.hps());
    ASSERT_EQ(GpiStrokePath(c.hps(), 1, 0), GPI_OK);
    double across = 0;
    for (int y = 0; y < c.h; ++y) across += c.ink(100, y);
    EXPECT_NEAR(across, 1, 0.05);
  }
}

// A path that runs far past the client is buffered only as far as its line
// can reach into the client: what shows is the whole line's, pel for pel.
namespace far {

// The space's path 1 stroked by the entry point, and its whole area (not
// cut at the client) filled on a second space.
void stroke_both_ways(Canvas& cut, Canvas& whole) {
  const tl::stroke::StrokeStyle style = tl::gpi::stroke_style(cut.ps());
  std::optional<tl::Path> area = tl::stroke::stroke_area(*cut.ps().finished, style);
  ASSERT_TRUE(area);
  tl::gpi::fill_area(whole.ps(), *area, tl::FillRule::Winding);
  ASSERT_EQ(GpiStrokePath(cut.hps(), 1, 0), GPI_OK);
}

void sheared_text(Canvas& c, LONG shear) {
  SIZEF box{FIXED(40 << 16), FIXED(40 << 16)};
  GpiSetCharBox(c.hps(), &box);
  POINTL s{shear, 1}, at{10, 60};
  GpiSetCharShear(c.hps(), &s);
  GpiBeginPath(c.hps(), 1);
  GpiCharStringAt(c.hps(), &at, 5, "Hello");
  GpiEndPath(c.hps());
}

}  // namespace far

TEST(WideLines, APathFarPastTheClientShowsAsItsWholeLineWould) {
  struct Case {
    const char* what;
    LONG width, join, end;
    std::function<void(Canvas&)> path;
  };
  const Case cases[] = {
      {"text sheared far to the right", 25, LINEJOIN_BEVEL, LINEEND_FLAT, [](Canvas& c) { far::sheared_text(c, 30); }},
      {"the same, mitred, round ends", 25, LINEJOIN_MITRE, LINEEND_ROUND, [](Canvas& c) { far::sheared_text(c, 30); }},
      {"sheared far to the left, square ends", 9, LINEJOIN_ROUND, LINEEND_SQUARE,
       [](Canvas& c) { far::sheared_text(c, -40); }},
      // The sharp corner lies 25 pels above the client; its mitre reaches
      // 50 pels down from it, into the client.
      {"a mitre from a corner above the client", 10, LINEJOIN_MITRE, LINEEND_FLAT,
       [](Canvas& c) {
         GpiBeginPath(c.hps(), 1);
         c.move(90, 300);
         c.line(100, 175);
         c.line(110, 300);
         GpiEndPath(c.hps());
       }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Canvas cut, whole;
    GpiSetLineWidthGeom(cut.hps(), k.width);
    GpiSetLineJoin(cut.hps(), k.join);
    GpiSetLineEnd(cut.hps(), k.end);
    k.path(cut);
    // The outline of the line, as modifying makes it, stays near the client.
    ASSERT_TRUE(GpiModifyPath(cut.hps(), 1, MPATH_STROKE));
    // The figures are cut at the client grown by the reach (and two pels),
    // and the line's area reaches as far again from the cuts.
    const double reach = 2 * tl::stroke::reach(tl::gpi::stroke_style(cut.ps())) + 3;
    tl::BoxD outline = tl::bounds(*cut.ps().finished);
    EXPECT_GE(outline.x0, -reach);
    EXPECT_GE(outline.y0, -reach);
    EXPECT_LE(outline.x1, cut.w + reach);
    EXPECT_LE(outline.y1, cut.h + reach);

    k.path(cut);
    far::stroke_both_ways(cut, whole);
    // GEOS simplifies what it offsets within a hundredth of the width, so
    // an edge may lie that much apart where the input was cut, and no more.
    const int moved = int(std::ceil(255 * 0.01 * k.width));
    std::vector<uint32_t> a = cut.pels(), b = whole.pels();
    int worse = 0;
    for (size_t i = 0; i < a.size(); ++i)
      for (int sh : {0, 8, 16}) worse += std::abs(int(a[i] >> sh & 0xFF) - int(b[i] >> sh & 0xFF)) > moved;
    EXPECT_EQ(worse, 0);
    EXPECT_FALSE(cut.blank());
  }
}

// A shear of (1000000, 1) lays the text along the x axis for millions of
// pels; a line 25928 wide along it covers the whole client.
TEST(WideLines, AHugeShearAndWidthStrokeOnlyWhatCanShow) {
  Canvas c;
  POINTL s{1000000, 1}, at{20, 70};
  GpiSetCharShear(c.hps(), &s);
  GpiSetLineWidthGeom(c.hps(), 25928);
  GpiBeginPath(c.hps(), 1);
  GpiCharStringAt(c.hps(), &at, 6, "Hello!");
  GpiEndPath(c.hps());
  ASSERT_TRUE(GpiModifyPath(c.hps(), 1, MPATH_STROKE));
  EXPECT_LT(c.ps().finished->segments().size(), 20000u);
  GpiBeginPath(c.hps(), 1);
  GpiCharStringAt(c.hps(), &at, 6, "Hello!");
  GpiEndPath(c.hps());
  ASSERT_EQ(GpiStrokePath(c.hps(), 1, 0), GPI_OK);
  EXPECT_EQ(c.count([&](int x, int y) { return c.pixel(x, y) != kBlack; }), 0);
}

// A line wider than the client is buffered in pieces, each cut to the
// client before they are united. What shows is the whole line's: a pel may
// differ only on the edge of the whole line's picture, by as far as GEOS
// lets the edge move where it simplifies what it offsets (a hundredth of
// the width).
TEST(WideLines, ALineWiderThanTheClientShowsAsItsWholeLineWould) {
  struct Case {
    const char* what;
    LONG width, join, end;
    std::function<void(Canvas&)> path;
  };
  // An open zigzag of many segments: pieces of it end inside the client,
  // and its own ends are the line's ends.
  auto zigzag = [](Canvas& c) {
    GpiBeginPath(c.hps(), 1);
    c.move(-150, 20);
    for (int i = 1; i <= 120; ++i) c.line(-150 + 4 * i, 20 + (i % 2) * 9 + i / 3);
    GpiEndPath(c.hps());
  };
  const Case cases[] = {
      {"text, round joins", 400, LINEJOIN_ROUND, LINEEND_ROUND, [](Canvas& c) { far::sheared_text(c, 0); }},
      {"text, bevel joins", 250, LINEJOIN_BEVEL, LINEEND_FLAT, [](Canvas& c) { far::sheared_text(c, 2); }},
      {"a zigzag, square ends", 260, LINEJOIN_MITRE, LINEEND_SQUARE, zigzag},
      {"a zigzag, round ends", 300, LINEJOIN_ROUND, LINEEND_ROUND, zigzag},
  };
  for (const Case& k : cases) {
    for (bool modified : {false, true}) {
      SCOPED_TRACE(std::string(k.what) + (modified ? ", modified and filled" : ", stroked"));
      Canvas cut, whole;
      for (Canvas* c : {&cut, &whole}) {
        GpiSetLineWidthGeom(c->hps(), k.width);
        GpiSetLineJoin(c->hps(), k.join);
        GpiSetLineEnd(c->hps(), k.end);
      }
      k.path(cut);
      std::optional<tl::Path> area = tl::stroke::stroke_area(*cut.ps().finished, tl::gpi::stroke_style(cut.ps()));
      ASSERT_TRUE(area);
      tl::gpi::fill_area(whole.ps(), *area, tl::FillRule::Winding);
      if (modified) {
        ASSERT_TRUE(GpiModifyPath(cut.hps(), 1, MPATH_STROKE));
        ASSERT_EQ(GpiFillPath(cut.hps(), 1, FPATH_ALTERNATE), GPI_OK);
      } else {
        ASSERT_EQ(GpiStrokePath(cut.hps(), 1, 0), GPI_OK);
      }
      const std::vector<bool> edge = edges(whole);
      const int moved = int(std::ceil(0.01 * k.width)) + 1;
      int off_edge = 0;
      for (int y = 0; y < cut.h; ++y)
        for (int x = 0; x < cut.w; ++x)
          if (cut.pixel(x, y) != whole.pixel(x, y) && !near(edge, cut.w, cut.h, x, y, moved)) ++off_edge;
      EXPECT_EQ(off_edge, 0);
      EXPECT_FALSE(cut.blank());
    }
  }
}

TEST(WideLines, TheStrokeIsFilledWithThePattern) {
  Canvas c;
  GpiSetPattern(c.hps(), PATSYM_HATCH);
  GpiSetLineWidthGeom(c.hps(), 40);
  GpiBeginPath(c.hps(), 1);
  c.move(20, 75);
  c.line(180, 75);
  GpiEndPath(c.hps());
  ASSERT_EQ(GpiStrokePath(c.hps(), 1, 0), GPI_OK);
  int wrong = c.count([&](int x, int y) {
    bool in = x > 20 && x < 180 && y > 55 && y < 95;  // pels wholly inside
    if (!in) return false;
    return c.pixel(x, y) != ((x % 8 == 0 || y % 8 == 0) ? kBlack : kWhite);
  });
  EXPECT_EQ(wrong, 0);
}

// --- Clip paths -------------------------------------------------------------

TEST(ClipPaths, AndIntersectsAPlainSetReplacesAndResetRemoves) {
  Canvas c;
  auto fill_all = [&](LONG color) {
    GpiSetColor(c.hps(), color);
    c.box(DRO_FILL, 0, 0, 199, 149);
  };
  c.box_path(20, 20, 100, 100);
  ASSERT_TRUE(GpiSetClipPath(c.hps(), 1, SCP_AND));
  c.box_path(60, 60, 160, 140);
  ASSERT_TRUE(GpiSetClipPath(c.hps(), 1, SCP_AND));
  fill_all(CLR_RED);
  EXPECT_EQ(c.pixel(80, 80), kRed);
  EXPECT_EQ(c.pixel(40, 40), kWhite);
  EXPECT_EQ(c.pixel(120, 120), kWhite);
  EXPECT_EQ(c.count([&](int x, int y) { return c.pixel(x, y) == kRed; }), 39 * 39);

  c.box_path(60, 60, 160, 140);
  ASSERT_TRUE(GpiSetClipPath(c.hps(), 1, SCP_ALTERNATE));
  fill_all(CLR_BLUE);
  EXPECT_EQ(c.pixel(120, 120), kBlue);
  EXPECT_EQ(c.pixel(40, 40), kWhite);

  EXPECT_FALSE(GpiSetClipPath(c.hps(), 0, SCP_AND));
  ASSERT_TRUE(GpiSetClipPath(c.hps(), 0, SCP_RESET));
  fill_all(CLR_BLACK);
  EXPECT_EQ(c.count([&](int x, int y) { return c.pixel(x, y) != kBlack; }), 0);
}

TEST(ClipPaths, AlternateAndWindingRules) {
  for (LONG rule : {SCP_ALTERNATE, SCP_WINDING}) {
    SCOPED_TRACE(rule);
    Canvas c;
    GpiBeginPath(c.hps(), 1);
    c.box(DRO_FILL, 20, 20, 180, 130);
    c.box(DRO_FILL, 60, 50, 140, 100);
    GpiEndPath(c.hps());
    ASSERT_TRUE(GpiSetClipPath(c.hps(), 1, rule | SCP_AND));
    GpiSetColor(c.hps(), CLR_BLUE);
    c.move(0, 75);
    c.line(199, 75);
    EXPECT_EQ(c.pixel(40, 75), kBlue);
    EXPECT_EQ(c.pixel(100, 75), rule == SCP_WINDING ? kBlue : kWhite);
    EXPECT_EQ(c.pixel(10, 75), kWhite);
  }
}

// Under clip paths everything is drawn into one group that the clip masks
// once: the same pels as clipping each stroke and fill, but on the clip's
// anti-aliased edge. A diamond and'ed with a box, compared with the same
// drawing unclipped.
TEST(ClipPaths, DrawingUnderThemIsTheUnclippedDrawingInsideAndNothingOutside) {
  auto draw = [](Canvas& c) {
    for (LONG y = -40; y < 190; ++y) {
      GpiSetColor(c.hps(), (y / 8 % 6 + 6) % 6 + 1);
      c.move(0, y);
      POINTL curve[3] = {{66, y + 50}, {133, y - 50}, {199, y}};
      GpiPolySpline(c.hps(), 3, curve);
    }
    GpiSetColor(c.hps(), CLR_DARKGRAY);
    GpiSetPattern(c.hps(), PATSYM_HATCH);
    c.box(DRO_FILL, 30, 30, 90, 60);
    GpiSetPattern(c.hps(), PATSYM_SOLID);
    GpiSetLineWidthGeom(c.hps(), 12);
    GpiBeginPath(c.hps(), 1);
    c.move(40, 120);
    c.line(170, 20);
    GpiEndPath(c.hps());
    GpiStrokePath(c.hps(), 1, 0);
  };
  Canvas clipped, free;
  GpiBeginPath(clipped.hps(), 1);
  clipped.move(100, 10);
  clipped.line(180, 75);
  clipped.line(100, 140);
  clipped.line(20, 75);
  GpiEndPath(clipped.hps());
  ASSERT_TRUE(GpiSetClipPath(clipped.hps(), 1, SCP_AND));
  clipped.box_path(60, 0, 199, 149);
  ASSERT_TRUE(GpiSetClipPath(clipped.hps(), 1, SCP_AND));
  draw(clipped);
  draw(free);
  // Without the clip a line shows everywhere, and what came before stays
  // clipped.
  ASSERT_TRUE(GpiSetClipPath(clipped.hps(), 0, SCP_RESET));
  GpiSetColor(clipped.hps(), CLR_GREEN);
  clipped.move(0, 2);
  clipped.line(199, 2);

  int inside = 0, wrong = 0;
  for (int y = 4; y < clipped.h; ++y)
    for (int x = 0; x < clipped.w; ++x) {
      // Distances to the diamond's edge (inside positive) and the box's.
      double a = 80, b = 65;
      double diamond = (1 - std::abs(x - 100) / a - std::abs(y - 75) / b) / std::hypot(1 / a, 1 / b);
      double box = x - 60;
      if (std::abs(diamond) < 1.5 || std::abs(box) < 1.5) continue;
      bool in = diamond > 0 && box > 0;
      inside += in;
      // The group is composited once more, which may round a level.
      const uint32_t p = clipped.pixel(x, y), q = in ? free.pixel(x, y) : kWhite;
      for (int sh : {0, 8, 16}) wrong += std::abs(int(p >> sh & 0xFF) - int(q >> sh & 0xFF)) > 1;
    }
  EXPECT_GT(inside, 3000);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(clipped.pixel(5, 2), kGreen);
  EXPECT_EQ(clipped.pixel(195, 2), kGreen);
}

}  // namespace
