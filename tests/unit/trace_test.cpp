// The trace's number and string formats, and handles that do not resolve.
#include <gtest/gtest.h>

#include "font/catalog.h"
#include "support/surface.h"
#include "trace/trace.h"

namespace {

TEST(Trace, FormatsFixedWithUpToFourFractionDigits) {
  const std::pair<FIXED, const char*> cases[] = {
      {341 << 12, "21.3125"}, {96 << 16, "96"},          {-(1535 << 12), "-95.9375"}, {0, "0"}, {1, "0"}, {-1, "0"},
      {0x8000, "0.5"},        {(2 << 16) + 6554, "2.1"},
  };
  for (const auto& [v, want] : cases) EXPECT_EQ(tl::trace::fixed(v), want) << v;
}

TEST(Trace, QuotesTheCountedPartOfAString) {
  EXPECT_EQ(tl::trace::text("Hello!", 5), "\"Hello\"");
  EXPECT_EQ(tl::trace::text("say \"hi\"\n", 9), "\"say \\\"hi\\\"\\x0A\"");
  POINTL pts[2] = {{0, 0}, {341, -341}};
  EXPECT_EQ(tl::trace::points(pts, 2), "[(0,0),(341,-341)]");
}

TEST(FaceName, IsFamilyAndStyleCutToThirtyOneBytesAtACharacterBoundary) {
  using tl::font::face_name;
  EXPECT_EQ(face_name("Nimbus Sans", "Regular"), "Nimbus Sans");
  EXPECT_EQ(face_name("DejaVu Sans", "Book"), "DejaVu Sans");
  EXPECT_EQ(face_name("Liberation Serif", "Bold Italic"), "Liberation Serif Bold Italic");
  EXPECT_EQ(face_name("An Uncommonly Long Family Name", "Bold"),
            "An Uncommonly Long Family Name");  // no blank left at the cut
  // "\xC3\xA9" is one character (e acute) across the 31st byte: it goes whole.
  std::string family = std::string(30, 'a') + "\xC3\xA9";
  EXPECT_EQ(face_name(family, "Regular"), std::string(30, 'a'));
}

TEST(Handles, StaleAndForeignHandlesAreRefused) {
  HPS stale;
  {
    testing_support::MemoryPS ps;
    stale = ps.hps();
    EXPECT_TRUE(GpiSetColor(stale, CLR_RED));
    EXPECT_FALSE(GpiSetColor(stale, 99));  // not a colour of the table
    HDC hdc = GpiQueryDevice(stale);
    LONG res = 0;
    EXPECT_TRUE(DevQueryCaps(hdc, CAPS_VERTICAL_FONT_RES, 1, &res));
    EXPECT_EQ(res, 96);
    EXPECT_FALSE(DevQueryCaps(stale, CAPS_VERTICAL_FONT_RES, 1, &res));  // a space is not a device
  }
  EXPECT_FALSE(GpiSetColor(stale, CLR_RED));
  EXPECT_FALSE(GpiErase(stale));
  EXPECT_FALSE(GpiSetColor(0, CLR_RED));
  EXPECT_FALSE(GpiSetColor(0x30010001, CLR_RED));  // a window handle
  POINTL p{0, 0};
  EXPECT_EQ(GpiCharStringAt(stale, &p, 1, "x"), GPI_ERROR);
}

}  // namespace
