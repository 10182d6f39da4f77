// The x11 driver's cutting of a presented rectangle into PutImage requests:
// at any window size X allows, every request fits the server's limit and
// every offset Xlib works out fits an int, and the pieces tile the
// rectangle in bands as tall as those limits let them be.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>

#include "display/bands.h"

namespace {

using tl::display::kPutImageHeaderUnits;
using tl::display::kPutImageMaxUnits;
using tl::display::put_image_pieces;
using tl::display::Rect;

struct Case {
  const char* what;
  Rect r;
  size_t stride;
  long max_units;
};

size_t stride_of(int width) { return size_t(width) * 4; }

TEST(PresentBands, PiecesTileTheRectangleWithinTheRequestAndIntLimits) {
  const Case cases[] = {
      {"largest window, big requests", {0, 0, 32767, 32767}, stride_of(32767), 4194303},
      {"largest window, no big requests", {0, 0, 32767, 32767}, stride_of(32767), 65535},
      {"over 2 GiB, smallest server limit", {0, 0, 23500, 23500}, stride_of(23500), 4096},
      {"row longer than a request", {5, 7, 32000, 3}, stride_of(32767), 4096},
      {"one column of a wide buffer", {32766, 0, 1, 32767}, stride_of(32767), 4194303},
      {"inner rectangle, padded rows", {100, 200, 300, 400}, 8000, 65535},
      {"fits one request", {0, 0, 640, 480}, stride_of(640), 4194303},
      {"one pel", {3, 4, 1, 1}, stride_of(10), 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const long limit = std::min(c.max_units, kPutImageMaxUnits);
    const std::vector<Rect> pieces = put_image_pieces(c.r, c.stride, c.max_units);
    ASSERT_FALSE(pieces.empty());
    // In order: left to right along a band, bands from the top down.
    int x = c.r.x, y = c.r.y, band_h = pieces.front().h, band_w = pieces.front().w;
    for (size_t i = 0; i < pieces.size(); ++i) {
      const Rect& p = pieces[i];
      SCOPED_TRACE("piece " + std::to_string(i));
      ASSERT_EQ(p.x, x);
      ASSERT_EQ(p.y, y);
      ASSERT_EQ(p.h, band_h);
      ASSERT_GT(p.w, 0);
      ASSERT_LE(p.x + p.w, c.r.x + c.r.w);
      ASSERT_LE(kPutImageHeaderUnits + long(p.w) * p.h, limit) << p.w << "x" << p.h;
      ASSERT_LE(size_t(p.h) * c.stride, size_t(INT_MAX)) << p.h << " rows";
      x += p.w;
      if (x == c.r.x + c.r.w) {
        const bool last = y + p.h == c.r.y + c.r.h;
        if (!last) {
          // One row more would have passed a limit.
          const int more = p.h + 1;
          EXPECT_TRUE(kPutImageHeaderUnits + long(band_w) * more > limit || size_t(more) * c.stride > size_t(INT_MAX))
              << "a band of " << p.h << " rows could have been taller";
        }
        x = c.r.x;
        y += p.h;
        if (i + 1 < pieces.size()) band_h = pieces[i + 1].h;
      }
    }
    EXPECT_EQ(x, c.r.x);
    EXPECT_EQ(y, c.r.y + c.r.h) << "the bands stop short of the rectangle's bottom";
  }
}

TEST(PresentBands, OffsetsIntoTheBufferPassAnInt) {
  EXPECT_EQ(tl::display::pel_offset(32766, 32766, stride_of(32767)), uint64_t(32766) * 131068 + uint64_t(32766) * 4);
}

}  // namespace
