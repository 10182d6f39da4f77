// Filled areas and clip paths drawn through the masks kept across paints:
// the same area again takes its mask (none is made), and a path, fill rule
// or clip that differs in any way gets a mask of its own, never one made
// for another.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "gpi/masks.h"
#include "support/canvas.h"

using testing_support::Canvas;

namespace {

// A five-pointed star drawn in one figure, which crosses itself: its
// centre is filled under the winding rule and left out under alternate.
// With `pentagon`, its five points joined in turn round the outside
// instead: another area in the very same box.
void star_path(HPS hps, LONG dx, bool pentagon = false) {
  const POINTL star[] = {{100 + dx, 140}, {135 + dx, 20}, {30 + dx, 100}, {170 + dx, 100}, {65 + dx, 20}};
  const int order[2][5] = {{0, 1, 2, 3, 4}, {0, 3, 1, 4, 2}};
  GpiBeginPath(hps, 1);
  GpiMove(hps, &star[0]);
  for (int i = 1; i < 5; ++i) GpiLine(hps, &star[order[pentagon][i]]);
  GpiLine(hps, &star[0]);
  GpiEndPath(hps);
}

struct Drawing {
  const char* what;
  std::function<void(HPS)> draw;
};

// Every pel of one paint of `d`, and how many masks the paint made.
std::pair<std::vector<uint32_t>, uint64_t> paint(const Drawing& d) {
  Canvas c;
  const uint64_t before = tl::gpi::MaskCache::get().made();
  d.draw(c.hps());
  std::vector<uint32_t> pels;
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) pels.push_back(c.pixel(x, y));
  return {pels, tl::gpi::MaskCache::get().made() - before};
}

TEST(AreaMasks, TheSameAreaReusesItsMaskAndAnyChangeGetsItsOwn) {
  auto fill = [](LONG dx, LONG rule, bool pentagon = false) {
    return [=](HPS hps) {
      GpiSetPattern(hps, PATSYM_DENSE2);
      star_path(hps, dx, pentagon);
      GpiFillPath(hps, 1, rule);
    };
  };
  auto clipped = [](LONG dx, LONG rule, bool pentagon = false) {
    return [=](HPS hps) {
      star_path(hps, dx, pentagon);
      GpiSetClipPath(hps, 1, rule);
      GpiSetColor(hps, CLR_RED);
      POINTL corner{199, 149}, origin{0, 0};
      GpiMove(hps, &origin);
      GpiBox(hps, DRO_FILL, &corner, 0, 0);
    };
  };
  const Drawing base[] = {{"a patterned fill", fill(0, FPATH_ALTERNATE)}, {"a clip path", clipped(0, SCP_ALTERNATE)}};
  const Drawing changed[][3] = {
      {{"moved a pel", fill(1, FPATH_ALTERNATE)},
       {"the other rule", fill(0, FPATH_WINDING)},
       {"another figure in the same box", fill(0, FPATH_ALTERNATE, true)}},
      {{"moved a pel", clipped(1, SCP_ALTERNATE)},
       {"the other rule", clipped(0, SCP_WINDING)},
       {"another figure in the same box", clipped(0, SCP_ALTERNATE, true)}},
  };
  for (size_t i = 0; i < std::size(base); ++i) {
    SCOPED_TRACE(base[i].what);
    const auto first = paint(base[i]);
    const auto again = paint(base[i]);
    EXPECT_EQ(again.second, 0u) << "the mask was made again";
    EXPECT_TRUE(again.first == first.first) << "the kept mask drew other pels";
    for (const Drawing& other : changed[i]) {
      SCOPED_TRACE(other.what);
      const auto got = paint(other);
      EXPECT_EQ(got.second, 1u);
      EXPECT_FALSE(got.first == first.first) << "drawn with the mask of the unchanged area";
      // And the changed area's own mask holds for its next paint.
      EXPECT_TRUE(paint(other).first == got.first);
    }
  }
}

}  // namespace
