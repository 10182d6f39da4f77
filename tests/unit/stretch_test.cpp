// The stretch demos: "Hello!" measured at 12 points and scaled to the
// client. tlpull1 fills it from top to bottom and from left to right,
// whatever its shape; tlpull2 keeps the glyphs' proportions and centres
// them. And the sizes where a measurement gives nothing to scale by.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "paint_clients.h"
#include "support/render.h"
#include "support/size.h"
#include "support/surface.h"

void PaintClient_tlpull2(HPS hps, SHORT cxClient, SHORT cyClient);

using testing_support::Image;
using testing_support::Render;
using testing_support::render;

namespace {

// The sizes: landscape, tall and thin, wide and short.
const char* const kSizes[] = {"800x600", "150x700", "900x150"};

struct Ink {
  int left = 1 << 30, right = -1, bottom = 1 << 30, top = -1;  // world pels, inclusive
  double cx() const { return (left + right + 1) / 2.0; }
  double cy() const { return (bottom + top + 1) / 2.0; }
  int width() const { return right - left + 1; }
  int height() const { return top - bottom + 1; }
};

Ink ink_of(const Image& img) {
  Ink k;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      if ((img.world(x, y) & 0xFF) < 128) {
        k.left = std::min(k.left, x);
        k.right = std::max(k.right, x);
        k.bottom = std::min(k.bottom, y);
        k.top = std::max(k.top, y);
      }
  return k;
}

// The top, bottom and advance of text box `index` among the
// GpiQueryTextBox calls; empty when there is no such box.
std::vector<int> text_box(const Render& r, size_t index) {
  auto boxes = r.trace.calls("GpiQueryTextBox");
  if (index >= boxes.size() || boxes[index].result != "1") return {};
  std::vector<POINTL> box = testing_support::points(boxes[index].written(0));
  if (box.size() < 3 || box[0].x != 0 || box[1].x != 0 || box.back().y != 0) return {};
  return {int(box[0].y), int(box[1].y), int(box.back().x)};
}

// The ascender and descender of the first GpiQueryFontMetrics call.
std::vector<int> font_heights(const Render& r) {
  auto metrics = r.trace.calls("GpiQueryFontMetrics");
  if (metrics.empty() || metrics[0].written(0).rfind("FONTMETRICS{", 0) != 0) return {};
  const std::string& fm = metrics[0].written(0);
  return {int(testing_support::to_long(testing_support::field(fm, "asc"))),
          int(testing_support::to_long(testing_support::field(fm, "desc")))};
}

TEST(Tlpull1, StretchesTheWordToFillTheClient) {
  struct Shares {
    double edge[4];  // left, right, bottom, top as shares of the client
    int w, h;
  } first{};
  for (const char* size : kSizes) {
    SCOPED_TRACE(size);
    const auto [w, h] = testing_support::parse_size(size);
    Render r = render("tlpull1", size);
    ASSERT_EQ(r.exit_code, 0) << r.error;

    // The 12-point box, rounded to whole pels, sets the scale: the scaled
    // line height and advance miss the client by at most the share of that
    // rounding.
    std::vector<int> box = text_box(r, 0);
    ASSERT_EQ(box.size(), 3u);
    const int h12 = box[0] - box[1], x12 = box[2];
    std::vector<int> fm = font_heights(r);
    ASSERT_EQ(fm.size(), 2u);
    EXPECT_NEAR(fm[0] + fm[1], h, 0.5 * h / h12 + 2);
    char draw[64];
    (void)std::snprintf(draw, sizeof draw, "GpiCharStringAt (0,%d) 6 \"Hello!\" -> 1", h - fm[0]);
    EXPECT_EQ(r.calls("GpiCharStringAt"), std::vector<std::string>{draw});

    // Left to right: the ink runs from the left edge to the right, short of
    // each only by the side bearings of "H" and "!".
    Ink k = ink_of(r.image);
    ASSERT_GE(k.right, 0);
    EXPECT_LE(k.left, 0.05 * w + 1);
    EXPECT_GE(k.right, 0.95 * w - 1 - 0.5 * w / x12);
    EXPECT_LT(k.right, w);
    EXPECT_GE(k.bottom, 0);
    EXPECT_LT(k.top, h);

    // Stretched, not scaled: the ink takes the same share of the client
    // across and up at every shape, to a pel or so of rounding at each size.
    Shares now{{double(k.left) / w, double(k.right + 1) / w, double(k.bottom) / h, double(k.top + 1) / h}, w, h};
    if (first.w == 0) first = now;
    for (int i = 0; i < 4; ++i) {
      double tolerance = i < 2 ? 1.5 / now.w + 1.5 / first.w : 1.5 / now.h + 1.5 / first.h;
      EXPECT_NEAR(now.edge[i], first.edge[i], tolerance) << "edge " << i;
    }
  }
}

TEST(Tlpull2, KeepsTheGlyphsProportionsAndCentresThem) {
  double aspect = 0;
  for (const char* size : kSizes) {
    SCOPED_TRACE(size);
    const auto [w, h] = testing_support::parse_size(size);
    Render r = render("tlpull2", size);
    ASSERT_EQ(r.exit_code, 0) << r.error;

    // One size for both dimensions, the larger that fits: the scaled word
    // fits the client, and fills it across or up.
    auto boxes = r.trace.calls("GpiSetCharBox");
    ASSERT_EQ(boxes.size(), 2u);
    std::vector<std::string> size2 = testing_support::items(boxes[1].arg(0));
    ASSERT_TRUE(boxes[1].arg(0).front() == '(' && size2.size() == 2 && boxes[1].result == "1") << boxes[1].line;
    EXPECT_EQ(size2[0], size2[1]);
    std::vector<int> box12 = text_box(r, 0), box = text_box(r, 1);
    ASSERT_EQ(box12.size(), 3u);
    ASSERT_EQ(box.size(), 3u);
    const int height = box[0] - box[1], advance = box[2];
    const double slack_h = 0.5 * h / (box12[0] - box12[1]) + 2, slack_w = 0.5 * w / box12[2] + 2;
    EXPECT_LE(height, h + slack_h);
    EXPECT_LE(advance, w + slack_w);
    EXPECT_TRUE(height >= h - slack_h || advance >= w - slack_w) << height << " x " << advance;

    // Centred, and the same shape at every size.
    Ink k = ink_of(r.image);
    ASSERT_GE(k.right, 0);
    EXPECT_NEAR(k.cx(), w / 2.0, 0.02 * k.width() + 1);
    EXPECT_NEAR(k.cy(), h / 2.0, 0.05 * k.height() + 1);
    double a = double(k.width()) / k.height();
    if (aspect == 0) aspect = a;
    EXPECT_NEAR(a, aspect, aspect * (1.5 / k.width() + 1.5 / k.height())) << k.width() << " x " << k.height();
  }
}

// Paints into a 400x300 surface with the given client size and resolution,
// and reports what was drawn.
struct Painted {
  std::vector<std::string> draws, deletes;
  SIZEF box{};
  int ink = 0;
};

Painted paint(void (*paint_client)(HPS, SHORT, SHORT), SHORT cx, SHORT cy, int dpi) {
  testing_support::MemoryPS ps(400, 300, dpi, dpi);
  testing_support::TraceCapture trace;
  GpiErase(ps.hps());
  paint_client(ps.hps(), cx, cy);
  Painted p;
  p.draws = trace.lines("GpiCharStringAt");
  p.deletes = trace.lines("GpiDeleteSetId");
  p.box = ps.ps().char_box;
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400; ++x) p.ink += (ps.pixel(x, y) & 0xFF) < 128;
  return p;
}

TEST(StretchDemos, AWidthOfZeroInTlpull1KeepsTheWordsOwnProportions) {
  // The size from the width truncates to 0, which the toolkit takes as the
  // size from the height: an undistorted word rather than a flat one.
  Painted p = paint(PaintClient_tlpull1, 0, 300, 96);
  EXPECT_EQ(p.box.cx, p.box.cy);
  EXPECT_GT(p.box.cy, 100 << 16);
  EXPECT_EQ(p.draws.size(), 1u);
  EXPECT_GT(p.ink, 1000);
}

TEST(StretchDemos, NothingToScaleByDrawsNothing) {
  struct Case {
    const char* name;
    void (*paint_client)(HPS, SHORT, SHORT);
    SHORT cx, cy;
    int dpi;
    size_t draws;
  };
  const Case cases[] = {
      // At 1 dot per inch the 12-point word measures 0 by 0: no division,
      // no drawing, and the font is still released.
      {"tlpull1 at 1 dpi", PaintClient_tlpull1, 400, 300, 1, 0},
      {"tlpull2 at 1 dpi", PaintClient_tlpull2, 400, 300, 1, 0},
      // A client of no height gives a size of 0: drawn, but with no extent.
      {"tlpull2 with no height", PaintClient_tlpull2, 400, 0, 96, 1},
      {"tlpull2 with no width", PaintClient_tlpull2, 0, 300, 96, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Painted p = paint(c.paint_client, c.cx, c.cy, c.dpi);
    EXPECT_EQ(p.draws.size(), c.draws);
    EXPECT_EQ(p.ink, 0);
    EXPECT_EQ(p.deletes, std::vector<std::string>{"GpiDeleteSetId 1 -> 1"});
  }
}

}  // namespace
