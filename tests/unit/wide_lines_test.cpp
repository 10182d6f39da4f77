// Wide lines: widths, ends and joins, the modified path as the outline
// of the stroke, and paths far past the client.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <vector>

#include "gpi/draw.h"
#include "shell/toolkit.h"
#include "stroke/stroke.h"
#include "support/canvas.h"

using testing_support::Canvas;
using testing_support::edges;
using testing_support::near;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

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
  for (LONG end : std::initializer_list<LONG>{LINEEND_FLAT, LINEEND_SQUARE, LINEEND_ROUND}) {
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
  for (LONG end : std::initializer_list<LONG>{LINEEND_FLAT, LINEEND_SQUARE, LINEEND_ROUND}) {
    for (LONG join : std::initializer_list<LONG>{LINEJOIN_BEVEL, LINEJOIN_ROUND, LINEJOIN_MITRE}) {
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
        for (int x = 0; x < outlined.w; ++x) ink[size_t(y) * outlined.w + x] = outlined.inked(x, y);
      int off_edge = 0, unlined = 0;
      for (int y = 0; y < outlined.h; ++y)
        for (int x = 0; x < outlined.w; ++x) {
          if (ink[size_t(y) * outlined.w + x] && !near(edge, stroked.w, stroked.h, x, y, 1)) ++off_edge;
          if (edge[size_t(y) * stroked.w + x] && !near(ink, outlined.w, outlined.h, x, y, 1)) ++unlined;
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
  std::optional<tl::Path> area = tl::stroke::stroke_area(*cut.ps().finished(), style);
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
    tl::BoxD outline = tl::bounds(*cut.ps().finished());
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
  EXPECT_LT(c.ps().finished()->segments().size(), 20000u);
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
      std::optional<tl::Path> area = tl::stroke::stroke_area(*cut.ps().finished(), tl::gpi::stroke_style(cut.ps()));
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

// A line crossing itself at nearly every segment is buffered in short runs
// and united within a bounded amount of work: what it paints is still the
// whole line's area, stroked or modified and filled, apart from
// anti-aliasing on its edge. A spiral and lines scattered to and fro,
// narrow and wide; the outline of the spiral is one area with holes
// (alternate fill), that of the crowded narrow lines its pieces (winding).
// Overlapping pieces may round a pel's coverage otherwise: 8 levels of 255
// are allowed anywhere, as the pictures allow.
TEST(WideLines, ALineCrossingItselfShowsAsItsWholeLineWould) {
  struct Case {
    const char* what;
    LONG width, join, end, fill;
    std::function<POINTL(int)> point;
    int count;
  };
  auto spiral = [](int i) {
    const double r = 70.0 * i / 240, a = i * 2.4;
    return POINTL{LONG(100 + r * std::cos(a)), LONG(75 + r * std::sin(a))};
  };
  uint32_t seed = 1;
  auto scattered = [&seed](int i) {
    if (i == 0) seed = 1;
    seed = seed * 1103515245 + 12345;
    const LONG x = LONG(seed >> 16) % 200;
    seed = seed * 1103515245 + 12345;
    return POINTL{x, LONG(seed >> 16) % 150};
  };
  const Case cases[] = {
      {"a spiral, round joins", 12, LINEJOIN_ROUND, LINEEND_ROUND, FPATH_ALTERNATE, spiral, 240},
      {"a spiral, mitre joins", 6, LINEJOIN_MITRE, LINEEND_SQUARE, FPATH_ALTERNATE, spiral, 240},
      {"scattered lines, bevel joins", 3, LINEJOIN_BEVEL, LINEEND_FLAT, FPATH_WINDING, scattered, 400},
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
      GpiBeginPath(cut.hps(), 1);
      for (int i = 0; i < k.count; ++i) {
        const POINTL p = k.point(i);
        i == 0 ? cut.move(p.x, p.y) : cut.line(p.x, p.y);
      }
      GpiEndPath(cut.hps());
      std::optional<tl::Path> area = tl::stroke::stroke_area(*cut.ps().finished(), tl::gpi::stroke_style(cut.ps()));
      ASSERT_TRUE(area);
      tl::gpi::fill_area(whole.ps(), *area, tl::FillRule::Winding);
      if (modified) {
        ASSERT_TRUE(GpiModifyPath(cut.hps(), 1, MPATH_STROKE));
        ASSERT_EQ(GpiFillPath(cut.hps(), 1, k.fill), GPI_OK);
      } else {
        ASSERT_EQ(GpiStrokePath(cut.hps(), 1, 0), GPI_OK);
      }
      const std::vector<bool> edge = edges(whole);
      int off_edge = 0;
      for (int y = 0; y < cut.h; ++y)
        for (int x = 0; x < cut.w; ++x)
          if (std::abs(cut.ink(x, y) - whole.ink(x, y)) > 8 / 255.0 && !near(edge, cut.w, cut.h, x, y, 1)) ++off_edge;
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

}  // namespace
