// The text path demos painted off-screen: where they centre their text
// and what they paint, judged against the
// letters' own outline at the start point each program used.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gpi/draw.h"
#include "shell/toolkit.h"
#include "support/render.h"
#include "support/size.h"
#include "support/surface.h"

using testing_support::Image;
using testing_support::point;
using testing_support::points;
using testing_support::Render;
using testing_support::render;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;
const char kItalic[] = "Times New Roman Italic";

// The letters of a string as a program's path holds them: the outline the
// engine builds at a start point, and for every pel centre of a client of
// w by h whether it is inside (alternate rule) and how far it is from the
// nearest contour, up to kFar.
class Letters {
 public:
  static constexpr float kFar = 12;

  Letters(const char* face, LONG size, const char* text, POINTL start, int w, int h)
      : w_(w), h_(h), inside_(size_t(w * h)), distance_(size_t(w * h), kFar) {
    testing_support::MemoryPS ps(w, h);
    CreateOutlineFont(ps.hps(), 1, face, 0, 0);
    GpiSetCharSet(ps.hps(), 1);
    ScaleOutlineFont(ps.hps(), size, size);
    GpiBeginPath(ps.hps(), 1);
    GpiCharStringAt(ps.hps(), &start, LONG(std::strlen(text)), text);
    GpiEndPath(ps.hps());
    contours_ = tl::flatten(*ps.ps().finished(), 0.02);
    for (int y = 0; y < h; ++y) {
      std::vector<double> xs = crossings(contours_, y);
      for (int x = 0; x < w; ++x) {
        size_t n = size_t(std::lower_bound(xs.begin(), xs.end(), double(x)) - xs.begin());
        inside_[index(x, y)] = char(n % 2);
      }
    }
    for (const auto& c : contours_) {
      for (size_t i = 0; i < c.points.size(); ++i) spread(c.points[i], c.points[(i + 1) % c.points.size()]);
    }
  }

  bool inside(int x, int y) const { return inside_[index(x, y)]; }
  float distance(int x, int y) const { return distance_[index(x, y)]; }
  const std::vector<tl::Polyline>& contours() const { return contours_; }

  // Whether a pel centre lies inside contour c taken alone.
  bool inside_contour(size_t c, int x, int y) const {
    std::vector<double> xs = crossings({contours_[c]}, y);
    return (std::lower_bound(xs.begin(), xs.end(), double(x)) - xs.begin()) % 2 == 1;
  }

  // Counts the pels that pass a test.
  int count(const std::function<bool(int, int)>& pred) const {
    int n = 0;
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) n += pred(x, y) ? 1 : 0;
    return n;
  }

 private:
  size_t index(int x, int y) const { return size_t(y) * size_t(w_) + size_t(x); }

  static std::vector<double> crossings(const std::vector<tl::Polyline>& cs, int y) {
    std::vector<double> xs;
    for (const auto& c : cs) {
      for (size_t i = 0; i < c.points.size(); ++i) {
        tl::PointD a = c.points[i], b = c.points[(i + 1) % c.points.size()];
        if ((a.y <= y) != (b.y <= y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
      }
    }
    std::sort(xs.begin(), xs.end());
    return xs;
  }

  void spread(tl::PointD a, tl::PointD b) {
    int x0 = std::max(0, int(std::floor(std::min(a.x, b.x) - kFar)));
    int x1 = std::min(w_ - 1, int(std::ceil(std::max(a.x, b.x) + kFar)));
    int y0 = std::max(0, int(std::floor(std::min(a.y, b.y) - kFar)));
    int y1 = std::min(h_ - 1, int(std::ceil(std::max(a.y, b.y) + kFar)));
    double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0;
        float d = float(std::hypot(x - a.x - t * dx, y - a.y - t * dy));
        float& cur = distance_[index(x, y)];
        cur = std::min(cur, d);
      }
  }

  int w_, h_;
  std::vector<tl::Polyline> contours_;
  std::vector<char> inside_;
  std::vector<float> distance_;
};

// Dark ink, whatever its colour: the mean of the channels below half.
bool dark(uint32_t p) { return ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3 < 128; }

// The start point and the text box of the program's first string.
struct Placement {
  POINTL origin{};
  LONG top = 0, bottom = 0, advance = 0;
};

Placement placement(const Render& r) {
  Placement p;
  auto boxes = r.trace.calls("GpiQueryTextBox"), draws = r.trace.calls("GpiCharStringAt");
  EXPECT_FALSE(boxes.empty());
  EXPECT_FALSE(draws.empty());
  if (!boxes.empty() && boxes.back().args == std::vector<std::string>{"6", "\"Hello!\"", "5"} &&
      boxes.back().result == "1") {
    std::vector<POINTL> box = points(boxes.back().written(0));
    if (box.size() >= 3 && box[0].x == 0 && box[1].x == 0 && box.back().y == 0) {
      p.top = box[0].y;
      p.bottom = box[1].y;
      p.advance = box.back().x;
    }
  }
  if (!draws.empty() && draws.front().args == std::vector<std::string>{draws.front().arg(0), "6", "\"Hello!\""} &&
      draws.front().result == "1")
    p.origin = point(draws.front().arg(0));
  return p;
}

// The calls of the last paint that the program itself made: the shell's
// erase and the toolkit's font and device calls left out.
std::vector<std::string> own_calls(const Render& r) {
  std::vector<std::string> out;
  for (const testing_support::Call& c : r.trace.calls()) {
    if (c.name == "WinBeginPaint") out.clear();
    bool skip = c.name.rfind("Win", 0) == 0;
    for (const char* p : {"GpiErase", "GpiCreateLogFont", "GpiQueryDevice", "DevQueryCaps", "GpiConvert"})
      skip = skip || c.name == p;
    if (!skip) out.push_back(c.line);
  }
  return out;
}

// --- Placement and calls ------------------------------------------------------

const char* const kCentred[] = {"tlslab", "tlmask", "tlfall", "tlbroad", "tlhatch", "tlrule"};

TEST(PathDemos, CentreTheirStringByItsTextBox) {
  // Even and odd differences, a client narrower than the string.
  for (const char* size : {"800x600", "801x601", "100x300"}) {
    const auto [cx, cy] = testing_support::parse_size(size);
    for (const char* program : kCentred) {
      SCOPED_TRACE(std::string(program) + " at " + size);
      Render r = render(program, size);
      ASSERT_EQ(r.exit_code, 0) << r.error;
      Placement p = placement(r);
      ASSERT_GT(p.advance, 300);
      EXPECT_EQ(p.origin.x, (cx - p.advance) / 2);
      EXPECT_EQ(p.origin.y, (cy - p.top - p.bottom) / 2);
    }
  }
}

TEST(PathDemos, TlumbraDrawsFromAnEighthAcrossAndAQuarterUp) {
  for (auto [cx, cy] : {std::pair{807, 403}, std::pair{800, 600}, std::pair{100, 100}}) {
    SCOPED_TRACE(testing::Message() << cx << "x" << cy);
    Render r = render("tlumbra", std::to_string(cx) + "x" + std::to_string(cy));
    ASSERT_EQ(r.exit_code, 0) << r.error;
    std::string start = "(" + std::to_string(cx / 8) + "," + std::to_string(cy / 4) + ")";
    std::string box = "(" + std::to_string(cx) + "," + std::to_string(cy) + ")";
    std::vector<std::string> want = {"GpiSetColor 1 -> 1",
                                     "GpiMove (0,0) -> 1",
                                     "GpiBox 1 " + box + " 0 0 -> 1",
                                     "GpiSetCharSet 1 -> 1",
                                     "GpiSetColor 9 -> 1",
                                     "GpiSetCharBox (96,288) -> 1",
                                     "GpiSetCharShear (2,1) -> 1",
                                     "GpiCharStringAt " + start + " 6 \"Shadow\" -> 1",
                                     "GpiSetColor 2 -> 1",
                                     "GpiSetCharBox (96,96) -> 1",
                                     "GpiSetCharShear (0,1) -> 1",
                                     "GpiCharStringAt " + start + " 6 \"Shadow\" -> 1",
                                     "GpiSetCharSet 0 -> 1",
                                     "GpiDeleteSetId 1 -> 1"};
    EXPECT_EQ(own_calls(r), want);

    // The blue box leaves none of the erased client.
    const Image& img = r.image;
    ASSERT_EQ(img.width, cx);
    int white = 0;
    for (uint32_t p : img.pixels) white += p == kWhite;
    EXPECT_EQ(white, 0);
    // The red word stands on the letters' outline at that start point.
    Letters word("Times New Roman", 720, "Shadow", {cx / 8, cy / 4}, cx, cy);
    int inside = 0, misplaced = 0, uncovered = 0;
    for (int y = 0; y < cy; ++y)
      for (int x = 0; x < cx; ++x) {
        bool red = img.world(x, y) == 0xFF0000;
        if (word.inside(x, y) && word.distance(x, y) > 1) ++inside, uncovered += !red;
        if (red && !word.inside(x, y) && word.distance(x, y) > 1) ++misplaced;
      }
    EXPECT_EQ(uncovered, 0);
    EXPECT_EQ(misplaced, 0);
    if (cx > 200) {
      EXPECT_GT(inside, 2000);
      // The shadow rises far above the one-inch word, to its upper right.
      int highest = -1, rightmost = -1;
      for (int y = 0; y < cy; ++y)
        for (int x = 0; x < cx; ++x)
          if (img.world(x, y) == 0x000080) highest = std::max(highest, y), rightmost = std::max(rightmost, x);
      EXPECT_GT(highest, cy / 4 + 150);
      EXPECT_GT(rightmost, cx / 8 + 400);
    }
  }
}

// --- What the path demos paint ---------------------------------------------------

TEST(PathDemos, TlmaskColoursOnlyTheInsideOfTheLettersInAllSixColours) {
  const uint32_t colours[6] = {0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00};
  Render r = render("tlmask", "800x900");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const Image& img = r.image;
  Letters hello(kItalic, 1440, "Hello!", placement(r).origin, img.width, img.height);
  int outside = 0, stray = 0, inside = 0, blank = 0;
  int seen[6] = {};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint32_t p = img.world(x, y);
      if (hello.distance(x, y) <= 1) continue;  // the anti-aliased edge
      if (!hello.inside(x, y)) {
        ++outside;  // around the letters and in their counters
        stray += p != kWhite;
        continue;
      }
      ++inside;
      blank += p == kWhite;
      // The nearest of the six colours.
      int best = 0, best_d = 1 << 30;
      for (int i = 0; i < 6; ++i) {
        int d = 0;
        for (int s : {16, 8, 0}) {
          int a = int(p >> s & 0xFF) - int(colours[i] >> s & 0xFF);
          d += a * a;
        }
        if (d < best_d) best = i, best_d = d;
      }
      if (best_d < 40 * 40) ++seen[best];
    }
  EXPECT_GT(outside, 100000);
  EXPECT_EQ(stray, 0);
  EXPECT_GT(inside, 10000);
  EXPECT_EQ(blank, 0);
  for (int i = 0; i < 6; ++i) EXPECT_GT(seen[i], 200) << "colour " << i + 1;
}

// Neighbouring curves of a band share pels; stroked one by one, each such
// pel was covered partly twice and never reached the band's colour, which
// left light seams all over the letters.
TEST(PathDemos, TlmaskFillsTheLettersWithItsBandsPureColours) {
  const uint32_t colours[6] = {0x0000FF, 0xFF0000, 0xFF00FF, 0x00FF00, 0x00FFFF, 0xFFFF00};
  Render r = render("tlmask", "800x600");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const Image& img = r.image;
  Letters hello(kItalic, 1440, "Hello!", placement(r).origin, img.width, img.height);
  int inside = 0, pure = 0;
  int seen[6] = {};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      if (!hello.inside(x, y) || hello.distance(x, y) <= 1.5) continue;
      ++inside;
      for (int i = 0; i < 6; ++i)
        if (img.world(x, y) == colours[i]) ++pure, ++seen[i];
    }
  ASSERT_GT(inside, 5000);
  // Only where two bands meet may a pel blend their colours.
  EXPECT_GT(pure, inside * 9 / 10);
  for (int i = 0; i < 6; ++i) EXPECT_GT(seen[i], 200) << "colour " << i + 1;
}

TEST(PathDemos, TlmaskDrawsOneCurvePerRowAndNoneAtHeightZero) {
  Render r = render("tlmask", "800x0,800x120");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  std::vector<int> curves;
  for (const testing_support::Call& c : r.trace.calls()) {
    if (c.name == "WinBeginPaint") curves.push_back(0);
    if (c.name == "GpiPolySpline" && c.arg(0) == "3" && !curves.empty()) ++curves.back();
  }
  EXPECT_EQ(curves, (std::vector<int>{0, 120}));
}

TEST(PathDemos, TlhatchHatchesTheLettersLeavesTheCounterOfTheOAndOutlinesTheEdge) {
  Render r = render("tlhatch", "800x600");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const Image& img = r.image;
  Placement p = placement(r);
  Letters hello(kItalic, 1440, "Hello!", p.origin, img.width, img.height);

  // The counter of the o: the contour lying within the o's advance that
  // another contour encloses.
  testing_support::MemoryPS ps(10, 10);
  CreateOutlineFont(ps.hps(), 1, kItalic, 0, 0);
  GpiSetCharSet(ps.hps(), 1);
  ScaleOutlineFont(ps.hps(), 1440, 1440);
  POINTL hell[TXTBOX_COUNT], hello_box[TXTBOX_COUNT];
  GpiQueryTextBox(ps.hps(), 4, "Hell", TXTBOX_COUNT, hell);
  GpiQueryTextBox(ps.hps(), 5, "Hello", TXTBOX_COUNT, hello_box);
  double o_left = p.origin.x + hell[TXTBOX_CONCAT].x, o_right = p.origin.x + hello_box[TXTBOX_CONCAT].x;
  int counter_pels = 0, counter_ink = 0;
  for (size_t c = 0; c < hello.contours().size(); ++c) {
    const auto& pts = hello.contours()[c].points;
    double lo = 1e9, hi = -1e9;
    for (const auto& q : pts) lo = std::min(lo, q.x), hi = std::max(hi, q.x);
    if (lo < o_left || hi > o_right) continue;
    for (int v = 0; v < img.height; ++v)
      for (int u = int(lo); u <= int(hi) + 1; ++u) {
        if (!hello.inside_contour(c, u, v) || hello.inside(u, v) || hello.distance(u, v) <= 1.5) continue;
        ++counter_pels;
        counter_ink += img.world(u, v) != kWhite;
      }
  }
  EXPECT_GT(counter_pels, 500);
  EXPECT_EQ(counter_ink, 0);

  int wrong_hatch = 0, hatched = 0, stray = 0, edge = 0, edge_ink = 0;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint32_t px = img.world(x, y);
      float d = hello.distance(x, y);
      if (d > 1.5 && hello.inside(x, y)) {
        ++hatched;
        wrong_hatch += px != ((x % 8 == 0 || y % 8 == 0) ? kBlack : kWhite);
      } else if (d > 1.5) {
        stray += px != kWhite;
      } else if (d < 0.3) {
        ++edge;
        edge_ink += dark(px);
      }
    }
  EXPECT_GT(hatched, 10000);
  EXPECT_EQ(wrong_hatch, 0);
  EXPECT_EQ(stray, 0);
  EXPECT_GT(edge, 1000);
  EXPECT_GE(edge_ink, edge * 98 / 100);
}

TEST(PathDemos, TlbroadEdgesEveryHatchedBandOnBothSides) {
  Render r = render("tlbroad", "800x600");
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const Image& img = r.image;
  Letters hello(kItalic, 1440, "Hello!", placement(r).origin, img.width, img.height);
  // The band reaches 5 from every contour; its edges are where the
  // distance is 5, inside the letters and outside them.
  int stray = 0, band = 0, wrong_hatch = 0;
  int edge[2] = {}, edge_ink[2] = {};
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint32_t px = img.world(x, y);
      float d = hello.distance(x, y);
      if (d > 6.5f) {  // past the thin edge line and its anti-aliasing
        stray += px != kWhite;
      } else if (d < 3.0f) {
        ++band;
        wrong_hatch += px != ((x % 8 == 0 || y % 8 == 0) ? kBlack : kWhite);
      } else if (std::fabs(d - 5) < 0.3f) {
        int side = hello.inside(x, y) ? 0 : 1;
        ++edge[side];
        edge_ink[side] += dark(px);
      }
    }
  EXPECT_EQ(stray, 0);
  EXPECT_GT(band, 10000);
  EXPECT_LE(wrong_hatch, band / 100);  // only where a bevelled corner cuts in
  for (int side : {0, 1}) {
    SCOPED_TRACE(side == 0 ? "inner edges" : "outer edges");
    EXPECT_GT(edge[side], 500);
    EXPECT_GE(edge_ink[side], edge[side] * 90 / 100);
  }
}

TEST(PathDemos, TlruleOutlinesTheLettersWhereTlslabCentresItsFirstCopy) {
  for (const char* size : {"800x600", "641x479"}) {
    SCOPED_TRACE(size);
    Render slab = render("tlslab", size), rule = render("tlrule", size);
    ASSERT_EQ(slab.exit_code, 0) << slab.error;
    ASSERT_EQ(rule.exit_code, 0) << rule.error;
    const Image& img = rule.image;
    Letters first(kItalic, 1440, "Hello!", placement(slab).origin, img.width, img.height);
    int line = 0, line_ink = 0, stray = 0;
    double ink = 0;  // the line's width times its length
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        float d = first.distance(x, y);
        uint32_t px = img.world(x, y);
        if (d < 0.5f) ++line, line_ink += dark(px);
        if (d < 2.0f) ink += 1.0 - (px & 0xFF) / 255.0;
        if (d > 2.0f) stray += px != kWhite;  // hollow inside, nothing around
      }
    EXPECT_GT(line, 2000);
    EXPECT_GE(line_ink, line * 99 / 100);
    EXPECT_NEAR(ink / line, 2.0, 0.25);  // thick: two pels wide
    EXPECT_EQ(stray, 0);
  }
}

TEST(PathDemos, TlslabAndTlfallPutAnOutlinedFaceOverCopiesToItsLowerRight) {
  for (auto [program, offset] : {std::pair{"tlslab", 16}, std::pair{"tlfall", 10}}) {
    SCOPED_TRACE(program);
    Render r = render(program, "800x600");
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const Image& img = r.image;
    POINTL o = placement(r).origin;
    Letters first(kItalic, 1440, "Hello!", o, img.width, img.height);
    Letters face(kItalic, 1440, "Hello!", {o.x - offset, o.y + offset}, img.width, img.height);
    int face_in = 0, face_ink = 0, line = 0, line_ink = 0, side = 0, side_white = 0, around = 0;
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) {
        uint32_t px = img.world(x, y);
        float df = face.distance(x, y), d0 = first.distance(x, y);
        if (face.inside(x, y) && df > 2) ++face_in, face_ink += px != kWhite;
        if (df < 0.5f) ++line, line_ink += dark(px);
        if (first.inside(x, y) && d0 > 1.5f && !face.inside(x, y) && df > 2) ++side, side_white += px != kBlack;
        if (!first.inside(x, y) && d0 > 1.5f && !face.inside(x, y) && df > 2 &&
            (x > o.x + 600 || y < o.y - 60 || y > o.y + 260))
          around += px != kWhite;
      }
    EXPECT_GT(face_in, 10000);
    EXPECT_EQ(face_ink, 0);  // the face covers what lies beneath it
    EXPECT_GE(line_ink, line * 99 / 100);
    EXPECT_GT(side, 1000);  // the first copy shows to the lower right
    EXPECT_EQ(side_white, 0);
    EXPECT_EQ(around, 0);
  }
}

}  // namespace
