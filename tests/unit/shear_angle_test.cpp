// The shear and rotation demos: the shear points and character angles they
// pass (read back from the call trace), tlslant's lines, and the painted
// results: opposite shears mirror one another, and the fans hold sixteen
// copies round the centre.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "support/render.h"
#include "support/size.h"

using testing_support::Image;
using testing_support::Render;
using testing_support::render;

namespace {

// One paint of each program at 800x600, rendered once for all the tests.
const Render& painted(const std::string& program) {
  static std::map<std::string, Render> cache;
  auto it = cache.find(program);
  if (it == cache.end()) it = cache.emplace(program, render(program, "800x600")).first;
  return it->second;
}

struct Pt {
  long x, y;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
};

// The point argument and the result of each `call` line, in call order.
std::vector<std::pair<Pt, int>> point_calls(const Render& r, const std::string& call) {
  std::vector<std::pair<Pt, int>> out;
  for (const testing_support::Call& c : r.trace.calls(call)) {
    POINTL p = testing_support::point(c.arg(0));
    out.push_back({{p.x, p.y}, int(testing_support::to_long(c.result))});
  }
  return out;
}

// The ascender and descender a GpiQueryFontMetrics call wrote back; false
// when it wrote no metrics.
bool font_heights(const testing_support::Call& c, int* asc, int* desc) {
  if (c.written(0).rfind("FONTMETRICS{", 0) != 0) return false;
  *asc = int(testing_support::to_long(testing_support::field(c.written(0), "asc")));
  *desc = int(testing_support::to_long(testing_support::field(c.written(0), "desc")));
  return *asc >= 0 && *desc >= 0;
}

struct VectorCase {
  const char* program;
  const char* call;
  int index;  // which call of the paint
  Pt point;
};

TEST(ShearAndAngleDemos, PassTheVectorsOfTheirAngles) {
  const VectorCase cases[] = {
      // tlslant, 0.0 to 360.0 degrees.
      {"tlslant", "GpiSetCharShear", 0, {100, 0}},
      {"tlslant", "GpiSetCharShear", 1, {92, 38}},
      {"tlslant", "GpiSetCharShear", 2, {70, 70}},
      {"tlslant", "GpiSetCharShear", 3, {38, 92}},
      {"tlslant", "GpiSetCharShear", 4, {0, 99}},
      {"tlslant", "GpiSetCharShear", 5, {-38, 92}},
      {"tlslant", "GpiSetCharShear", 6, {-70, 70}},
      {"tlslant", "GpiSetCharShear", 7, {-92, 38}},
      {"tlslant", "GpiSetCharShear", 8, {-99, 0}},
      {"tlslant", "GpiSetCharShear", 9, {-92, -38}},
      {"tlslant", "GpiSetCharShear", 10, {-70, -70}},
      {"tlslant", "GpiSetCharShear", 11, {-38, -92}},
      {"tlslant", "GpiSetCharShear", 12, {0, -99}},
      {"tlslant", "GpiSetCharShear", 13, {38, -92}},
      {"tlslant", "GpiSetCharShear", 14, {70, -70}},
      {"tlslant", "GpiSetCharShear", 15, {92, -38}},
      {"tlslant", "GpiSetCharShear", 16, {99, 0}},
      // tlturn at 0.0, 90.0, 180.0, 270.0 and 337.5 degrees.
      {"tlturn", "GpiSetCharAngle", 0, {100, 0}},
      {"tlturn", "GpiSetCharAngle", 4, {0, 99}},
      {"tlturn", "GpiSetCharAngle", 8, {-99, 0}},
      {"tlturn", "GpiSetCharAngle", 12, {0, -99}},
      {"tlturn", "GpiSetCharAngle", 15, {92, -38}},
      // tlturn2 at 11.25, 78.75, 101.25, 191.25, 281.25 and 348.75 degrees,
      // sheared by 90 degrees less the angle.
      {"tlturn2", "GpiSetCharAngle", 0, {98, 19}},
      {"tlturn2", "GpiSetCharShear", 0, {19, 98}},
      {"tlturn2", "GpiSetCharAngle", 3, {19, 98}},
      {"tlturn2", "GpiSetCharShear", 3, {98, 19}},
      {"tlturn2", "GpiSetCharAngle", 4, {-19, 98}},
      {"tlturn2", "GpiSetCharShear", 4, {98, -19}},
      {"tlturn2", "GpiSetCharAngle", 8, {-98, -19}},
      {"tlturn2", "GpiSetCharShear", 8, {-19, -98}},
      {"tlturn2", "GpiSetCharAngle", 12, {19, -98}},
      {"tlturn2", "GpiSetCharShear", 12, {-98, 19}},
      {"tlturn2", "GpiSetCharAngle", 15, {98, -19}},
      {"tlturn2", "GpiSetCharShear", 15, {-19, 98}},
  };
  for (const VectorCase& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.call + " #" + std::to_string(c.index));
    const Render& r = painted(c.program);
    ASSERT_EQ(r.exit_code, 0) << r.error;
    auto calls = point_calls(r, c.call);
    ASSERT_LT(size_t(c.index), calls.size());
    EXPECT_EQ(calls[size_t(c.index)].first, c.point)
        << calls[size_t(c.index)].first.x << "," << calls[size_t(c.index)].first.y;
  }
  // One vector per line or copy: tlslant draws 360.0, the fans stop short of it.
  EXPECT_EQ(point_calls(painted("tlslant"), "GpiSetCharShear").size(), 17u);
  EXPECT_EQ(point_calls(painted("tlturn"), "GpiSetCharAngle").size(), 16u);
  EXPECT_TRUE(painted("tlturn").calls("GpiSetCharShear").empty());
  EXPECT_EQ(point_calls(painted("tlturn2"), "GpiSetCharAngle").size(), 16u);
  EXPECT_EQ(point_calls(painted("tlturn2"), "GpiSetCharShear").size(), 16u);
}

TEST(Tlslant, DrawsSeventeenLinesOneLineHeightApart) {
  // A short, narrow client too: x is 0 and the lower lines fall below the
  // bottom edge, drawn all the same.
  for (const char* size : {"800x600", "7x100"}) {
    SCOPED_TRACE(size);
    const auto [cx, cy] = testing_support::parse_size(size);
    Render r = render("tlslant", size);
    ASSERT_EQ(r.exit_code, 0) << r.error;
    auto metrics = r.trace.calls("GpiQueryFontMetrics");
    ASSERT_EQ(metrics.size(), 1u);
    int asc = 0, desc = 0;
    ASSERT_TRUE(font_heights(metrics[0], &asc, &desc)) << metrics[0].line;
    ASSERT_GT(asc, desc);

    auto draws = r.calls("GpiCharStringAt");
    ASSERT_EQ(draws.size(), 17u);
    for (int k = 0; k < 17; ++k) {
      char text[40];
      int n = std::snprintf(text, sizeof text, "Character Shear (%.1f) degrees", 22.5 * k);
      char want[120];
      (void)std::snprintf(want, sizeof want, "GpiCharStringAt (%d,%d) %d \"%s\" -> 1", cx / 8,
                          cy - (k + 1) * asc - k * desc, n, text);
      EXPECT_EQ(draws[size_t(k)], want);
    }
    // The shears with y = 0 (0.0, 180.0, 360.0) are passed, and refused.
    auto shears = point_calls(r, "GpiSetCharShear");
    ASSERT_EQ(shears.size(), 17u);
    for (int k = 0; k < 17; ++k) EXPECT_EQ(shears[size_t(k)].second, k % 8 == 0 ? 0 : 1) << k;
  }
}

bool inked(uint32_t rgb) { return (rgb & 0xFF) < 128; }

TEST(Tlslant, OppositeShearsAreMirrorImagesAboutTheirBaselines) {
  // Shear (x, y) and (x, -y) draw the same slant, the second turned upside
  // down below its baseline: line k and line 16 - k. All lines begin with
  // "Character Shear (", so the columns of that prefix must match row for
  // row, mirrored. The margin keeps out the sheared digits that follow.
  const Render& r = painted("tlslant");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const Image& img = r.image;
  auto metrics = r.trace.calls("GpiQueryFontMetrics");
  ASSERT_EQ(metrics.size(), 1u);
  int asc = 0, desc = 0;
  ASSERT_TRUE(font_heights(metrics[0], &asc, &desc)) << metrics[0].line;
  auto baseline = [&](int k) { return img.height - (k + 1) * asc - k * desc; };
  const int x0 = img.width / 8, x1 = x0 + 120;

  for (int k = 1; k < 8; ++k) {
    SCOPED_TRACE("line " + std::to_string(k) + " against line " + std::to_string(16 - k));
    int upper = baseline(k), lower = baseline(16 - k), ink = 0, worst = 0;
    for (int j = -desc + 1; j < asc; ++j)
      for (int x = x0; x < x1; ++x) {
        uint32_t a = img.world(x, upper + j), b = img.world(x, lower - j);
        ink += inked(a);
        worst = std::max(worst, std::abs(int(a & 0xFF) - int(b & 0xFF)));
      }
    EXPECT_GT(ink, 300);  // there is text to compare
    // The rasteriser samples a pixel unevenly above and below its centre,
    // which leaves up to about 18 levels; one row off leaves about 250.
    EXPECT_LE(worst, 32);
  }
}

// Where ink crosses a ring round the centre: runs of whole-degree bins,
// counter-clockwise, each as its first and last degree.
std::vector<std::pair<int, int>> ink_runs_on_ring(const Image& img, double r0, double r1) {
  bool bin[360] = {};
  const int half_w = img.width / 2, half_h = img.height / 2;  // the program's centre, in whole pels
  const double cx = half_w, cy = half_h;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
      if (d < r0 || d > r1 || !inked(img.world(x, y))) continue;
      double a = std::atan2(dy, dx) * 180 / M_PI;
      bin[(int(std::floor(a)) + 360) % 360] = true;
    }
  std::vector<std::pair<int, int>> runs;
  for (int a = 0; a < 360; ++a)
    if (bin[a] && !bin[(a + 359) % 360]) {
      int end = a;
      while (bin[(end + 1) % 360]) end = (end + 1) % 360;
      runs.push_back({a, end + 1});
    }
  return runs;
}

TEST(RotationDemos, FanSixteenCopiesRoundTheCentre) {
  struct FanCase {
    const char* program;
    double first;  // angle of the first copy's baseline
  };
  for (const FanCase& c : {FanCase{"tlturn", 0.0}, FanCase{"tlturn2", 11.25}}) {
    SCOPED_TRACE(c.program);
    const Render& r = painted(c.program);
    ASSERT_EQ(r.exit_code, 0) << r.error;
    auto draws = r.calls("GpiCharStringAt");
    ASSERT_EQ(draws.size(), 16u);
    for (const std::string& d : draws) EXPECT_EQ(d, "GpiCharStringAt (400,300) 14 \"  Rotated Font\" -> 1");
    auto shears = point_calls(r, "GpiSetCharShear");

    // On a ring through the words each copy is one run of ink with its
    // baseline on one edge: letters stand on the counter-clockwise side,
    // or on the clockwise side where a shear with y < 0 turns them over.
    auto runs = ink_runs_on_ring(r.image, 100, 150);
    ASSERT_EQ(runs.size(), 16u);
    for (int i = 0; i < 16; ++i) {
      double want = c.first + 22.5 * i, nearest = 360;
      bool over = !shears.empty() && shears[size_t(i)].first.y < 0;
      for (auto [start, end] : runs)
        nearest = std::min(nearest, std::fabs(std::remainder((over ? end : start) - want, 360.0)));
      EXPECT_LE(nearest, 2.5) << "copy " << i << " at " << want << " degrees";
    }
  }
}

}  // namespace
