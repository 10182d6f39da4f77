// The reflection demos: four copies of one word from one start point, with
// the character box negated in width, height and both. On the painted
// pixels each copy is the mirror image of the first about the start
// point's axes (tlmirror: the vertical and the horizontal; tlmirror2: the
// baseline at 45 degrees and the line across it).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/render.h"

using testing_support::Image;
using testing_support::render;

namespace {

// A mirror through the start point, as the offset it takes (a, b) to.
struct Mirror {
  const char* name;
  int xa, xb, ya, yb;  // (a, b) -> (xa*a + xb*b, ya*a + yb*b)
};

struct ReflectCase {
  const char* program;
  const char* angle_call;  // the GpiSetCharAngle line, or null
  Mirror mirrors[3];       // of the negative width, height, and both
};

TEST(ReflectionDemos, EachCopyMirrorsTheFirstAboutTheStartPoint) {
  const ReflectCase cases[] = {
      {"tlmirror",
       nullptr,
       {{"about the vertical", -1, 0, 0, 1}, {"about the baseline", 1, 0, 0, -1}, {"through the point", -1, 0, 0, -1}}},
      {"tlmirror2",
       "GpiSetCharAngle (1,1) -> 1",
       {{"across the baseline", 0, -1, -1, 0},
        {"about the baseline", 0, 1, 1, 0},
        {"through the point", -1, 0, 0, -1}}},
  };
  for (const ReflectCase& c : cases) {
    SCOPED_TRACE(c.program);
    auto r = render(c.program, "800x600");
    ASSERT_EQ(r.exit_code, 0) << r.error;

    // Normal, negative width, negative height, both: -720 decipoints come
    // out one sixteenth smaller than 720.
    EXPECT_EQ(r.calls("GpiSetCharBox"),
              (std::vector<std::string>{"GpiSetCharBox (96,96) -> 1", "GpiSetCharBox (-95.9375,96) -> 1",
                                        "GpiSetCharBox (96,-95.9375) -> 1", "GpiSetCharBox (-95.9375,-95.9375) -> 1"}));
    EXPECT_EQ(r.calls("GpiCharStringAt"), std::vector<std::string>(4, "GpiCharStringAt (400,300) 7 \"Reflect\" -> 1"));
    EXPECT_EQ(r.calls("GpiSetCharAngle"),
              c.angle_call ? std::vector<std::string>{c.angle_call} : std::vector<std::string>{});

    // World point (x, y) is a pixel centre, so a mirror through the start
    // point maps pixels onto pixels. The copies differ in scale by 1 part in
    // 1536 (95.9375 against 96), which moves an edge d pels from the start
    // by d / 1536 of a pel; the rasteriser's uneven sampling inside a pixel
    // leaves up to about 26 levels more. One pel off exceeds this by 200.
    const Image& img = r.image;
    const int x0 = 400, y0 = 300;
    int ink = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) ink += (img.world(x, y) & 0xFF) < 128;
    EXPECT_GT(ink, 20000);
    for (const Mirror& m : c.mirrors) {
      SCOPED_TRACE(m.name);
      int bad = 0;
      for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) {
          int a = x - x0, b = y - y0;
          int mx = x0 + m.xa * a + m.xb * b, my = y0 + m.ya * a + m.yb * b;
          if (mx < 0 || my < 0 || mx >= img.width || my >= img.height) continue;
          int diff = std::abs(int(img.world(x, y) & 0xFF) - int(img.world(mx, my) & 0xFF));
          int tolerance = 40 + 255 * (std::abs(a) + std::abs(b)) / 1536;
          if (diff > tolerance && ++bad <= 5)
            ADD_FAILURE() << "(" << x << "," << y << ") against (" << mx << "," << my << "): " << diff << " > "
                          << tolerance;
        }
      EXPECT_EQ(bad, 0);
    }
  }
}

}  // namespace
