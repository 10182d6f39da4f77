// Drawn text from the glyph cache: glyphs stand where their outlines do, to
// a fraction of a pel; text out of sight costs nothing and changes nothing;
// the cache stays within its budget; a vector device fills outlines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gpi/glyphs.h"
#include "shell/toolkit.h"
#include "support/surface.h"

using testing_support::MemoryPS;

namespace {

struct Centroid {
  double x = 0, y = 0, ink = 0;
};

// The ink-weighted centre of what was painted (black on white).
Centroid centroid(const MemoryPS& ps, int w, int h) {
  Centroid c;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double ink = 1.0 - (ps.pixel(x, y) & 0xFF) / 255.0;
      c.x += ink * x, c.y += ink * y, c.ink += ink;
    }
  c.x /= c.ink, c.y /= c.ink;
  return c;
}

std::vector<uint32_t> pels(const MemoryPS& ps, int w, int h) {
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(ps.pixel(x, y));
  return out;
}

void use_font(HPS hps, LONG decipoints) {
  ASSERT_EQ(CreateOutlineFont(hps, 1, "Times New Roman Italic", 0, 0), FONT_MATCH);
  ASSERT_TRUE(GpiSetCharSet(hps, 1));
  ASSERT_TRUE(ScaleOutlineFont(hps, decipoints, decipoints));
}

// Draws text, or fills it as a path.
void text(HPS hps, POINTL at, const std::string& s, bool as_path) {
  if (as_path) GpiBeginPath(hps, 1);
  ASSERT_EQ(GpiCharStringAt(hps, &at, LONG(s.size()), s.data()), GPI_OK);
  if (as_path) {
    GpiEndPath(hps);
    GpiFillPath(hps, 1, FPATH_WINDING);
  }
}

// A blank then one glyph, moved by a character extra of k quarter pels: the
// drawn glyph's ink follows each quarter, and stays on its filled outline.
TEST(DrawnText, AGlyphAtQuarterPelOffsetsMovesWithThem) {
  struct Case {
    const char* name;
    GRADIENTL angle;
  };
  for (const Case& c : {Case{"upright", {1, 0}}, Case{"turned", {2, 1}}}) {
    SCOPED_TRACE(c.name);
    const double len = std::hypot(double(c.angle.x), double(c.angle.y));
    const double ux = c.angle.x / len, uy = c.angle.y / len;
    Centroid first;
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(k);
      Centroid at[2];
      for (bool as_path : {false, true}) {
        MemoryPS ps(120, 120);
        GpiErase(ps.hps());
        use_font(ps.hps(), 180);
        GpiSetCharAngle(ps.hps(), &c.angle);
        GpiSetCharExtra(ps.hps(), FIXED(k * 65536 / 4));
        text(ps.hps(), {40, 50}, " o", as_path);
        at[as_path] = centroid(ps, 120, 120);
      }
      ASSERT_GT(at[0].ink, 20);
      EXPECT_NEAR(at[0].x, at[1].x, 0.1);
      EXPECT_NEAR(at[0].y, at[1].y, 0.1);
      if (k == 0) first = at[0];
      EXPECT_NEAR(at[0].x - first.x, 0.25 * k * ux, 0.1);
      EXPECT_NEAR(at[0].y - first.y, 0.25 * k * uy, 0.1);
    }
  }
}

// A million characters on a 64 by 64 client paint what their first few
// paint, drawn or as a path, and leave the position at the string's end.
TEST(DrawnText, AMillionCharactersOnASmallClientShowWhatTheirStartShows) {
  constexpr int W = 64, H = 64;
  std::string line;
  while (line.size() < 1000000) line += "Hello, world! ";
  const std::string start = line.substr(0, 40);
  for (bool as_path : {false, true}) {
    SCOPED_TRACE(as_path ? "path" : "drawn");
    MemoryPS all(W, H), few(W, H);
    for (MemoryPS* ps : {&all, &few}) {
      GpiErase(ps->hps());
      use_font(ps->hps(), 120);
    }
    text(all.hps(), {2, 30}, line, as_path);
    text(few.hps(), {2, 30}, start, as_path);
    EXPECT_EQ(pels(all, W, H), pels(few, W, H));
    EXPECT_NE(centroid(few, W, H).ink, 0);

    POINTL box[TXTBOX_COUNT];
    ASSERT_TRUE(GpiQueryTextBox(all.hps(), LONG(line.size()), line.data(), TXTBOX_COUNT, box));
    EXPECT_GT(box[TXTBOX_CONCAT].x, 1000000);
    EXPECT_EQ(all.ps().position().x, 2 + box[TXTBOX_CONCAT].x);
    EXPECT_EQ(all.ps().position().y, 30);
  }
}

// Text of many sizes through a cache far too small for it: the cache keeps
// to its budget and the pels are those drawn through a roomy one; drawn
// again through the roomy cache, nothing is rasterised anew.
TEST(DrawnText, TheCacheKeepsToItsBudgetAndRepaintsFromIt) {
  constexpr int W = 300, H = 200;
  auto paint = [&](MemoryPS& ps) {
    GpiErase(ps.hps());
    use_font(ps.hps(), 80);
    for (int i = 0; i < 8; ++i) {
      ScaleOutlineFont(ps.hps(), 80 + 20 * i, 80 + 20 * i);
      text(ps.hps(), {5, 10 + 23 * i}, "Sphinx of black quartz, judge my vow", false);
    }
  };
  tl::gpi::GlyphCache& cache = tl::gpi::GlyphCache::get();
  const size_t budget = cache.budget();
  cache.set_budget(0);
  MemoryPS tight(W, H);
  paint(tight);
  EXPECT_EQ(cache.bytes(), 0u);

  cache.set_budget(budget);
  MemoryPS roomy(W, H), again(W, H);
  paint(roomy);
  EXPECT_EQ(pels(tight, W, H), pels(roomy, W, H));
  EXPECT_LE(cache.bytes(), budget);
  const size_t made = cache.masks_made();
  paint(again);
  EXPECT_EQ(cache.masks_made(), made);
  EXPECT_EQ(pels(again, W, H), pels(roomy, W, H));
}

// A device that keeps paths gets text as filled outlines: exactly its path.
TEST(DrawnText, AVectorDeviceFillsTheOutlines) {
  constexpr int W = 200, H = 100;
  testing_support::Surface drawn(W, H), filled(W, H);
  auto space = [&](testing_support::Surface& s) {
    tl::gpi::Device dev;
    dev.width = W, dev.height = H, dev.vector = true;
    return tl::gpi::create_ps(s.get(), H, dev, nullptr);
  };
  for (testing_support::Surface* s : {&drawn, &filled}) {
    HPS hps = space(*s);
    GpiErase(hps);
    use_font(hps, 240);
    GRADIENTL angle{5, 1};
    GpiSetCharAngle(hps, &angle);
    text(hps, {10, 30}, "Vector", s == &filled);
    tl::gpi::destroy_ps(hps);
  }
  int inked = 0, differ = 0;
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      inked += drawn.pixel(x, y) != 0xFFFFFF;
      differ += drawn.pixel(x, y) != filled.pixel(x, y);
    }
  EXPECT_GT(inked, 300);
  EXPECT_EQ(differ, 0);
}

}  // namespace

// A glyph sheared wider than an image can be (32767 pels) but of few pels
// in all gets no mask; it is filled from its outline instead.
TEST(DrawnText, AGlyphWiderThanAnImageIsFilledFromItsOutline) {
  MemoryPS ps(200, 60);
  use_font(ps.hps(), 120);
  SIZEF box{10 << 16, 10 << 16};
  ASSERT_TRUE(GpiSetCharBox(ps.hps(), &box));
  POINTL shear{10000, 1};
  ASSERT_TRUE(GpiSetCharShear(ps.hps(), &shear));
  POINTL at{-30000, 20};
  GpiCharStringAt(ps.hps(), &at, 1, "l");
  int inked = 0;
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) inked += ps.pixel(x, y) != 0xFFFFFF;
  EXPECT_GT(inked, 0);
}
