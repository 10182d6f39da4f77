// Character extra and break extra on drawn text: each character after the
// first moves along the baseline by the extras of the characters before it,
// and the drawing ends where the text box says.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "font/face.h"
#include "gpi/text.h"
#include "shell/toolkit.h"
#include "support/fonts.h"
#include "support/surface.h"

using testing_support::MemoryPS;

namespace {

// The inked pixels' extent: lowest and highest x and y.
struct Extent {
  int x0 = 1 << 30, x1 = -1, y0 = 1 << 30, y1 = -1;
};

Extent ink(const MemoryPS& ps, int w, int h) {
  Extent e;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (ps.pixel(x, y) != 0xFFFFFF) {
        e.x0 = std::min(e.x0, x), e.x1 = std::max(e.x1, x);
        e.y0 = std::min(e.y0, y), e.y1 = std::max(e.y1, y);
      }
  return e;
}

TEST(TextExtra, MovesEachCharacterAlongTheBaselineAndTheBoxAgrees) {
  constexpr int W = 600, H = 600;
  MemoryPS ps(W, H);
  ASSERT_EQ(CreateOutlineFont(ps.hps(), 1, "Helvetica", 0, 0), FONT_MATCH);
  ASSERT_TRUE(GpiSetCharSet(ps.hps(), 1));
  ASSERT_TRUE(ScaleOutlineFont(ps.hps(), 240, 240));
  const POINTL start{300, 300};

  struct Case {
    std::string text;
    FIXED extra, brk;
    GRADIENTL angle;
    // How far the last character and the end of the box move along the
    // baseline, in pels.
    int last, end;
  };
  const Case cases[] = {
      {"to be", 3 << 16, 0, {1, 0}, 4 * 3, 5 * 3},  // after every character, the last too
      {"to be", 0, 10 << 16, {1, 0}, 10, 10},       // after every blank
      {"a b c", 0, 0x18000, {1, 0}, 3, 3},          // 1.5 a blank, not rounded per blank
      {"to be", -(2 << 16), 7 << 16, {1, 0}, 4 * -2 + 7, 5 * -2 + 7},
      {"to be", 3 << 16, 10 << 16, {0, 1}, 4 * 3 + 10, 5 * 3 + 10},  // baseline going up
      {"to be", 0, 10 << 16, {-1, 0}, 10, 10},                       // and going left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " extra " + std::to_string(c.extra) + " break " + std::to_string(c.brk) + " angle " +
                 std::to_string(c.angle.x) + "," + std::to_string(c.angle.y));
    ASSERT_TRUE(GpiSetCharAngle(ps.hps(), &c.angle));
    const LONG n = LONG(c.text.size());
    POINTL plain[TXTBOX_COUNT], spaced[TXTBOX_COUNT];

    ASSERT_TRUE(GpiSetCharExtra(ps.hps(), 0));
    ASSERT_TRUE(GpiSetCharBreakExtra(ps.hps(), 0));
    ASSERT_TRUE(GpiQueryTextBox(ps.hps(), n, c.text.data(), TXTBOX_COUNT, plain));
    ASSERT_TRUE(GpiErase(ps.hps()));
    ASSERT_EQ(GpiCharStringAt(ps.hps(), &start, n, c.text.data()), GPI_OK);
    const Extent before = ink(ps, W, H);

    ASSERT_TRUE(GpiSetCharExtra(ps.hps(), c.extra));
    ASSERT_TRUE(GpiSetCharBreakExtra(ps.hps(), c.brk));
    ASSERT_TRUE(GpiQueryTextBox(ps.hps(), n, c.text.data(), TXTBOX_COUNT, spaced));
    ASSERT_TRUE(GpiErase(ps.hps()));
    ASSERT_EQ(GpiCharStringAt(ps.hps(), &start, n, c.text.data()), GPI_OK);
    const Extent after = ink(ps, W, H);

    // Along the baseline (dx, dy): the far edge of the ink moves by the last
    // character's shift, the near edge stays; across it nothing moves.
    const int dx = c.angle.x, dy = c.angle.y;
    if (dx > 0) {
      EXPECT_EQ(after.x1 - before.x1, c.last);
      EXPECT_EQ(after.x0, before.x0);
    } else if (dx < 0) {
      // Going left, the text is turned over: its last character is leftmost.
      EXPECT_EQ(before.x0 - after.x0, c.last);
      EXPECT_EQ(after.x1, before.x1);
    } else {
      EXPECT_EQ(after.y1 - before.y1, c.last);
      EXPECT_EQ(after.y0, before.y0);
    }
    if (dx == 0) {
      EXPECT_EQ(after.x0, before.x0);
      EXPECT_EQ(after.x1, before.x1);
    } else {
      EXPECT_EQ(after.y0, before.y0);
      EXPECT_EQ(after.y1, before.y1);
    }
    const POINTL& p = plain[TXTBOX_CONCAT];
    const POINTL& s = spaced[TXTBOX_CONCAT];
    EXPECT_EQ(s.x - p.x, dx * c.end);
    EXPECT_EQ(s.y - p.y, dy * c.end);
    // The drawing ends where the box's concatenation point says.
    EXPECT_EQ(ps.ps().position().x, start.x + s.x);
    EXPECT_EQ(ps.ps().position().y, start.y + s.y);
  }
}

// A long string is laid out in runs, each shaped with the character after
// it: every glyph stands where shaping the whole string at once puts it,
// kerned pairs across a cut included, with the extras added as they come.
TEST(TextExtra, ALongStringLaidOutInRunsIsPlacedAsAWhole) {
  std::shared_ptr<tl::font::Face> face = tl::font::open_cached(testing_support::kSerif, 0, false);
  ASSERT_TRUE(face);
  std::string text;
  while (text.size() < 3 * size_t(tl::gpi::kRunChars) + 100) text += "AVAWAT Yo. ";
  const int n = int(text.size());
  tl::gpi::TextAttrs a;
  a.cx = a.cy = 24;
  a.extra = 0.5;
  a.break_extra = 2;
  const std::vector<tl::font::ShapedGlyph> whole = face->shape(text.data(), n);
  ASSERT_EQ(whole.size(), text.size());
  const tl::gpi::Layout l = tl::gpi::layout(*face, a, text.data(), n);
  ASSERT_EQ(l.glyphs.size(), whole.size());
  double pen = 0;
  int kerned_cuts = 0;
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(l.glyphs[i].id, whole[i].id) << i;
    EXPECT_DOUBLE_EQ(l.glyphs[i].pen, pen) << i;
    pen += whole[i].x_advance * a.cx / face->metrics().em + a.extra + (text[i] == ' ' ? a.break_extra : 0);
    if ((i + 1) % tl::gpi::kRunChars == 0 && whole[i].x_advance != face->shape(&text[i], 1)[0].x_advance) ++kerned_cuts;
  }
  EXPECT_DOUBLE_EQ(l.end, pen);
  EXPECT_GT(kerned_cuts, 0) << "no cut falls inside a kerned pair: the text does not test the look-ahead";
}

}  // namespace
