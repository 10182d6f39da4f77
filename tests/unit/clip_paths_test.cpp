// Clip paths: how they combine, their fill rules, and drawing under them.
#include <gtest/gtest.h>

#include <cmath>

#include "support/canvas.h"

using testing_support::Canvas;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000, kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00;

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
  for (LONG rule : std::initializer_list<LONG>{SCP_ALTERNATE, SCP_WINDING}) {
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
