// StrokeCap painted off-screen: bands a twentieth of
// the client width across, and the end and the join each figure names,
// measured where they show: at the upper tips and the lower vertex.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "support/render.h"

using testing_support::Image;
using testing_support::Render;
using testing_support::render;

namespace {

struct Figure {
  double x0, y0, x1, y1, x2, y2;  // left tip, vertex, right tip
};

// Figure i as the program computes it, in integers.
Figure figure(long i, long cx, long cy) {
  const long left = (10 * i + 1) * cx / 30, vertex = (10 * i + 5) * cx / 30, right = (10 * i + 9) * cx / 30;
  const long top = 3 * cy / 4, bottom = cy / 4;
  return {double(left), double(top), double(vertex), double(bottom), double(right), double(top)};
}

// A pel of the wide line: grey or the black spine, at least half covered.
bool ink(const Image& img, int x, int y) {
  return x >= 0 && y >= 0 && x < img.width && y < img.height && (img.world(x, y) >> 16 & 0xFF) < 191;
}

// Its calls at 800x600 are held by its committed trace; a client narrower
// than 20 pels has bands of no width, the thinnest line.
TEST(StrokeCap, ANarrowClientStrokesThreeFiguresWithWidthZero) {
  Render r = render("StrokeCap", "19x100");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  EXPECT_EQ(r.calls("GpiSetLineWidthGeom"), std::vector<std::string>(3, "GpiSetLineWidthGeom 0 -> 1"));
  EXPECT_EQ(r.calls("GpiStrokePath"), std::vector<std::string>(3, "GpiStrokePath 1 0 -> 1"));
}

TEST(StrokeCap, BandsAreATwentiethOfTheClientWidthAcrossWithTheSpineOnTop) {
  for (auto [cx, cy] : {std::pair{800L, 600L}, std::pair{600L, 500L}}) {
    SCOPED_TRACE(cx);
    Render r = render("StrokeCap", std::to_string(cx) + "x" + std::to_string(cy));
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const Image& img = r.image;
    const long pels = cx / 20;  // the program's line width, in whole pels
    double w = double(pels);
    for (long i = 0; i < 3; ++i) {
      Figure f = figure(i, cx, cy);
      for (auto [tx, ty] : {std::pair{f.x0, f.y0}, std::pair{f.x2, f.y2}}) {
        SCOPED_TRACE(testing::Message() << "figure " << i << ", arm to x " << tx);
        // Across the arm's middle row: the run of ink, times the sine of
        // the arm's slope, is the width.
        int mx = int((tx + f.x1) / 2), my = int((ty + f.y1) / 2);
        int left = mx, right = mx;
        while (ink(img, left - 1, my)) --left;
        while (ink(img, right + 1, my)) ++right;
        double dx = tx - f.x1, dy = ty - f.y1;
        EXPECT_NEAR((right - left + 1) * std::fabs(dy) / std::hypot(dx, dy), w, 1.0);
        EXPECT_LT(img.world(mx, my) >> 16 & 0xFF, 60u);  // black spine
        EXPECT_EQ(img.world(left + 2, my), 0x808080u);   // dark grey band
      }
    }
  }
}

TEST(StrokeCap, EachFigureShowsItsOwnEndAndJoin) {
  const long cx = 800, cy = 600;
  Render r = render("StrokeCap", "800x600");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const Image& img = r.image;
  const long pels = cx / 20;  // the program's line width, in whole pels
  const double half = double(pels) / 2;
  const char* names[] = {"flat ends, bevelled join", "square ends, round join", "round ends, mitred join"};
  double tops[3], bottoms[3];
  for (long i = 0; i < 3; ++i) {
    SCOPED_TRACE(names[i]);
    Figure f = figure(i, cx, cy);
    // The arm's run a and rise b, and its length.
    double a = f.x1 - f.x0, b = f.y0 - f.y1, len = std::hypot(a, b);
    // Lowest ink under the vertex, highest ink over the left tip.
    int low = cy, high = -1;
    for (int y = 0; y < cy; ++y)
      for (int x = int(f.x1) - 2; x <= int(f.x1) + 2; ++x)
        if (ink(img, x, y)) low = std::min(low, y);
    for (int y = 0; y < cy; ++y)
      for (int x = int(f.x0 - half) - 2; x <= int(f.x0 + half) + 2; ++x)
        if (ink(img, x, y)) high = std::max(high, y);
    // Where each join reaches below the vertex and each end above the tip.
    double join_depth[] = {half * a / len, half, half * len / a};
    double end_height[] = {half * a / len, half, half * a / len + half * b / len};
    double want_low = f.y1 - join_depth[i];
    double want_high = f.y0 + (i == 0 ? end_height[0] : i == 1 ? end_height[2] : end_height[1]);
    EXPECT_NEAR(low, want_low, i == 2 ? 3.0 : 1.5);  // the mitre's sharp tip is thin
    EXPECT_NEAR(high, want_high, 2.0);
    tops[i] = high;
    bottoms[i] = low;
  }
  // Told apart from one another: flat below round below square at the tips,
  // bevel above round above mitre under the vertex.
  EXPECT_LT(tops[0] + 8, tops[2]);
  EXPECT_LT(tops[2] + 3, tops[1]);
  EXPECT_GT(bottoms[0], bottoms[1] + 8);
  EXPECT_GT(bottoms[1], bottoms[2] + 20);
}

TEST(StrokeCap, AResizePaintsTheFiguresAnewAtTheNewSize) {
  Render resized = render("StrokeCap", "320x200,800x600"), fresh = render("StrokeCap", "800x600");
  ASSERT_EQ(resized.exit_code, 0) << resized.error;
  ASSERT_EQ(fresh.exit_code, 0) << fresh.error;
  ASSERT_EQ(fresh.image.width, 800);
  EXPECT_TRUE(resized.image == fresh.image);
}

}  // namespace
