// Text boxes under shear, angle, reflection and extra spacing, against
// geometry worked out from the upright box; and drawn text inside its box.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "shell/toolkit.h"
#include "support/surface.h"

using testing_support::MemoryPS;

namespace {

const char kText[] = "Hello, world";
// sizeof counts the terminating null, so one comes off: 13 - 1 = 12 characters.
const LONG kLen = LONG(sizeof kText - 1);

// Points in the toolkit's TXTBOX order, relative to where the text starts on the baseline.
struct Box {
  POINTL p[TXTBOX_COUNT];
};

// Each test gets a new space with the upright measurements A, D and X, from which it works out the
// boxes it expects.
class TextBoxTest : public ::testing::Test {
 protected:
  // The font must be selected and sized before anything is measured, since the metrics and the box
  // follow the current set and size.
  void SetUp() override {
    ASSERT_EQ(CreateOutlineFont(ps.hps(), 1, "Helvetica", 0, 0), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(ps.hps(), 1));
    set_box(48, 48);
    FONTMETRICS fm;
    ASSERT_TRUE(GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm));
    A = fm.lMaxAscender;
    D = fm.lMaxDescender;
    Box b = box();
    X = b.p[TXTBOX_CONCAT].x;
    ASSERT_GT(A, 30);
    ASSERT_GT(D, 5);
    ASSERT_GT(X, 200);
  }
  // Takes pels and converts to 16.16 fixed point, so 48 becomes 3145728. A negative size keeps its
  // sign and mirrors the text.
  void set_box(double cx, double cy) {
    SIZEF s{FIXED(cx * 65536), FIXED(cy * 65536)};
    ASSERT_TRUE(GpiSetCharBox(ps.hps(), &s));
  }
  Box box(const char* text = kText, LONG n = kLen) {
    Box b;
    EXPECT_TRUE(GpiQueryTextBox(ps.hps(), n, text, TXTBOX_COUNT, b.p));
    return b;
  }
  // The wanted points must follow TXTBOX order. A tolerance of 0 demands exact pels; callers pass
  // 1 where the expected value involves rounding.
  static void expect_box(const Box& got, std::vector<POINTL> want, long tolerance = 0) {
    const char* names[] = {"top left", "bottom left", "top right", "bottom right", "concat"};
    for (int i = 0; i < TXTBOX_COUNT; ++i) {
      SCOPED_TRACE(names[i]);
      EXPECT_NEAR(got.p[i].x, want[size_t(i)].x, tolerance);
      EXPECT_NEAR(got.p[i].y, want[size_t(i)].y, tolerance);
    }
  }

  MemoryPS ps{800, 400};
  // D is a positive depth, so an upright bottom edge lies at -D.
  LONG A = 0, D = 0, X = 0;
};

TEST_F(TextBoxTest, UprightBoxSpansTheMetricsAndTheAdvance) {
  // The face's own metrics file (NimbusSans-Regular.afm), in thousandths of
  // the em: widths H 722, e 556, l 222 (three), o 556 (two), comma 278,
  // space 278, w 722, r 333, d 556, 5223 in all; kerning "el" -4, "o,"
  // -25, "wo" -11. 5183 at 48 pels is 248.8.
  EXPECT_EQ(X, 249);
  expect_box(box(), {{0, A}, {0, -D}, {249, A}, {249, -D}, {249, 0}});
}

// A point at height h moves sideways by h * x / |y|, and its height takes the sign of y. With
// shear (-1,2) the top at A shifts to -A/2. The concatenation point has height 0 and stays at X.
TEST_F(TextBoxTest, ShearSlantsTheUprightEdges) {
  struct Case {
    POINTL shear;
    std::vector<POINTL> want;
  };
  const Case cases[] = {
      {{1, 1}, {{A, A}, {-D, -D}, {X + A, A}, {X - D, -D}, {X, 0}}},
      {{-1, 2}, {{-A / 2, A}, {D / 2, -D}, {X - A / 2, A}, {X + D / 2, -D}, {X, 0}}},
      // A negative y turns the glyphs upside down below the baseline.
      {{0, -1}, {{0, -A}, {0, D}, {X, -A}, {X, D}, {X, 0}}},
      {{2, -1}, {{2 * A, -A}, {-2 * D, D}, {X + 2 * A, -A}, {X - 2 * D, D}, {X, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.shear.x) + "," + std::to_string(c.shear.y));
    ASSERT_TRUE(GpiSetCharShear(ps.hps(), &c.shear));
    expect_box(box(), c.want, 1);
  }
}

TEST_F(TextBoxTest, AShearWithNoHeightIsRefusedAndTheOldOneStays) {
  POINTL slant{1, 1}, flat{5, 0};
  ASSERT_TRUE(GpiSetCharShear(ps.hps(), &slant));
  Box before = box();
  EXPECT_FALSE(GpiSetCharShear(ps.hps(), &flat));
  EXPECT_EQ(ps.ps().char_shear.x, 1);
  Box after = box();
  // Comparing bytes is enough here because a Box holds nothing but integer coordinates.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  GRADIENTL none{0, 0};
  EXPECT_FALSE(GpiSetCharAngle(ps.hps(), &none));
  // No angle was set in this test, so the x of 1 is the initial horizontal direction surviving the
  // refusal.
  EXPECT_EQ(ps.ps().char_angle.x, 1);
}

// Just the direction of the angle counts, not its length: (0,99) is a plain quarter turn. It maps
// (x,y) to (-y,x), so the top left (0,A) lands on (-A,0) and the end (X,0) on (0,X).
TEST_F(TextBoxTest, AngleTurnsTheWholeBox) {
  struct Case {
    GRADIENTL angle;
    std::vector<POINTL> want;
  };
  const Case cases[] = {
      {{0, 99}, {{-A, 0}, {D, 0}, {-A, X}, {D, X}, {0, X}}},
      {{-99, 0}, {{0, -A}, {0, D}, {-X, -A}, {-X, D}, {-X, 0}}},
      {{0, -5}, {{A, 0}, {-D, 0}, {A, -X}, {-D, -X}, {0, -X}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.angle.x) + "," + std::to_string(c.angle.y));
    ASSERT_TRUE(GpiSetCharAngle(ps.hps(), &c.angle));
    expect_box(box(), c.want, 1);
  }
  GRADIENTL diagonal{1, 1};
  ASSERT_TRUE(GpiSetCharAngle(ps.hps(), &diagonal));
  // At 45 degrees the advance splits equally: 249 / 1.414 gives 176 in x and in y.
  long d = std::lround(X / std::sqrt(2.0));
  EXPECT_NEAR(box().p[TXTBOX_CONCAT].x, d, 1);
  EXPECT_NEAR(box().p[TXTBOX_CONCAT].y, d, 1);
}

// Corners keep their names when mirrored: with a negative height the "top left" point lies below
// the baseline at -A.
TEST_F(TextBoxTest, NegativeBoxDimensionsReflectAboutTheStart) {
  set_box(-48, 48);
  expect_box(box(), {{0, A}, {0, -D}, {-X, A}, {-X, -D}, {-X, 0}});
  set_box(48, -48);
  expect_box(box(), {{0, -A}, {0, D}, {X, -A}, {X, D}, {X, 0}});
  set_box(-48, -48);
  expect_box(box(), {{0, -A}, {0, D}, {-X, -A}, {-X, D}, {-X, 0}});
}

TEST_F(TextBoxTest, ExtrasWidenPerCharacterAndPerBlank) {
  ASSERT_TRUE(GpiSetCharExtra(ps.hps(), 3 << 16));
  // The last character gets its extra too, so the advance grows by 12 * 3 = 36 pels.
  EXPECT_EQ(box().p[TXTBOX_CONCAT].x, X + 3 * kLen);
  // Cleared so that the break extra is measured by itself.
  ASSERT_TRUE(GpiSetCharExtra(ps.hps(), 0));
  ASSERT_TRUE(GpiSetCharBreakExtra(ps.hps(), 10 << 16));  // one blank in the text
  EXPECT_EQ(box().p[TXTBOX_CONCAT].x, X + 10);
  GRADIENTL up{0, 1};
  ASSERT_TRUE(GpiSetCharAngle(ps.hps(), &up));
  EXPECT_NEAR(box().p[TXTBOX_CONCAT].y, X + 10, 1);  // along the baseline
}

TEST_F(TextBoxTest, EmptyTextHasNoAdvance) {
  // Left and right corners coincide, but the box keeps the full height of the font.
  expect_box(box("", 0), {{0, A}, {0, -D}, {0, A}, {0, -D}, {0, 0}});
  POINTL p[TXTBOX_COUNT];
  EXPECT_FALSE(GpiQueryTextBox(ps.hps(), -1, kText, TXTBOX_COUNT, p));
  EXPECT_FALSE(GpiQueryTextBox(ps.hps(), kLen, kText, TXTBOX_COUNT + 1, p));
}

// Every pixel the text inks lies inside its text box placed at the start.
TEST_F(TextBoxTest, DrawnTextStaysInsideItsBox) {
  struct Case {
    POINTL shear;
    GRADIENTL angle;
    double cx, cy;
  };
  // Every case sets shear, angle and size, so nothing carries over from the one before.
  const Case cases[] = {
      {{0, 1}, {1, 0}, 48, 48}, {{1, 1}, {1, 0}, 48, 48},   {{0, -1}, {1, 0}, 48, 48},
      {{0, 1}, {0, 1}, 48, 48}, {{0, 1}, {1, 0}, -48, -48}, {{1, 2}, {3, -1}, 30, 60},
  };
  const POINTL start{400, 200};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cx) + " shear " + std::to_string(c.shear.x) + "," + std::to_string(c.shear.y));
    // Ink left from the previous case would be counted against this case's box.
    ASSERT_TRUE(GpiErase(ps.hps()));
    ASSERT_TRUE(GpiSetCharShear(ps.hps(), &c.shear));
    ASSERT_TRUE(GpiSetCharAngle(ps.hps(), &c.angle));
    set_box(c.cx, c.cy);
    Box b = box();
    ASSERT_EQ(GpiCharStringAt(ps.hps(), &start, kLen, kText), GPI_OK);
    // The box is a parallelogram; test against its four corners' hull by
    // the signs of the edge cross products, with a pel of slack.
    const POINTL q[4] = {b.p[TXTBOX_TOPLEFT], b.p[TXTBOX_TOPRIGHT], b.p[TXTBOX_BOTTOMRIGHT], b.p[TXTBOX_BOTTOMLEFT]};
    double cxs = 0, cys = 0;
    for (const POINTL& p : q) cxs += p.x / 4.0, cys += p.y / 4.0;
    int inked = 0, outside = 0;
    for (int y = 0; y < 400; ++y)
      for (int x = 0; x < 800; ++x) {
        // Anything but pure white counts, so faint edge pixels are tested as well.
        if (ps.pixel(x, y) == 0xFFFFFF) continue;
        ++inked;
        double px = x - start.x, py = y - start.y;
        bool in = true;
        for (int i = 0; i < 4; ++i) {
          const POINTL &a = q[i], &e = q[(i + 1) % 4];
          double ex = e.x - a.x, ey = e.y - a.y, len = std::hypot(ex, ey);
          // Signed distance in pels from the pixel to the edge's line; an edge of no length
          // divides by 1 instead.
          double side = (ex * (py - a.y) - ey * (px - a.x)) / (len > 0 ? len : 1);
          double centre = ex * (cys - a.y) - ey * (cxs - a.x);
          // Mirroring reverses the order of the corners, so the centre tells which sign means
          // inside. On an upright top edge the centre is negative and the distance becomes A - py:
          // a pixel 2 pels above gives -2 and is outside, one 1 pel above passes.
          if ((centre > 0 ? side : -side) < -1.5) in = false;
        }
        if (!in) ++outside;
      }
    // Without this a blank drawing would pass, having no pixel outside.
    EXPECT_GT(inked, 500);
    EXPECT_EQ(outside, 0);
  }
}

}  // namespace
