// The geometry every drawing path shares: boxes, and walking a path.
#include <gtest/gtest.h>

#include <vector>

#include "core/geometry.h"

namespace {

using tl::BoxD;
using tl::Path;
using tl::PointD;

TEST(Box, EmptyBoxesMeetNothingAndGrowFromNothing) {
  BoxD grown;
  EXPECT_TRUE(grown.empty());
  grown.add({2, 3});
  EXPECT_EQ(grown, (BoxD{2, 3, 2, 3}));
  grown.add({-1, 5});
  EXPECT_EQ(grown, (BoxD{-1, 3, 2, 5}));

  const BoxD unit{0, 0, 1, 1};
  const struct {
    BoxD a, b;
    bool meet;
  } cases[] = {
      {unit, BoxD{1, 1, 2, 2}, true},  // a shared corner
      {unit, BoxD{0.2, 0.2, 0.4, 0.4}, true},
      {unit, BoxD{1.5, 0, 2, 1}, false},
      {unit, BoxD{}, false},                // the default, empty box
      {unit, BoxD{0.5, 0.5, 0, 0}, false},  // empty, though its corners lie inside
      {BoxD{}, BoxD{}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a.meets(c.b), c.meet) << c.b.x0 << "," << c.b.y0 << "," << c.b.x1 << "," << c.b.y1;
    EXPECT_EQ(c.b.meets(c.a), c.meet);
  }
  EXPECT_TRUE(unit.intersected(BoxD{2, 2, 3, 3}).empty());
  EXPECT_EQ(unit.intersected(BoxD{0.5, -1, 3, 0.5}), (BoxD{0.5, 0, 1, 0.5}));
  EXPECT_EQ(unit.moved({1, -1}).grown(0.5), (BoxD{0.5, -1.5, 2.5, 0.5}));
}

TEST(Box, BoundsOfAPathHoldItsControlPointsAndNothingForNoPoints) {
  Path p;
  EXPECT_TRUE(tl::bounds(p).empty());
  p.move_to({0, 0});
  p.curve_to({5, -2}, {-3, 4}, {1, 1});
  p.close();
  EXPECT_EQ(tl::bounds(p), (BoxD{-3, -2, 5, 4}));
}

// Records what a walk gives it, in order.
struct Recorder {
  std::vector<std::vector<PointD>> calls;  // the points of each call; none for a close
  void move_to(PointD p) { calls.push_back({p}); }
  void line_to(PointD p) { calls.push_back({p, p}); }  // twice, to tell it from a move
  void curve_to(PointD a, PointD b, PointD c) { calls.push_back({a, b, c}); }
  void close() { calls.push_back({}); }
};

TEST(Visit, GivesEverySegmentInOrderAndMappedMapsEveryPoint) {
  Path p;
  p.move_to({1, 2});
  p.line_to({3, 4});
  p.curve_to({5, 6}, {7, 8}, {9, 10});
  p.close();
  p.move_to({11, 12});

  Path copy;
  tl::visit(p, copy);
  EXPECT_EQ(copy, p);

  Recorder r;
  tl::visit(p, tl::Mapped([](PointD q) { return PointD{-q.x, 2 * q.y}; }, r));
  const std::vector<std::vector<PointD>> want = {
      {{-1, 4}}, {{-3, 8}, {-3, 8}}, {{-5, 12}, {-7, 16}, {-9, 20}}, {}, {{-11, 24}}};
  EXPECT_EQ(r.calls, want);
}

}  // namespace
