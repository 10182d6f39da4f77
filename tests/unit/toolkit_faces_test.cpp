// The toolkit's cached list of outline faces, QueryOutlineFaces: kept until
// the fonts change, under a private fontconfig configuration whose font
// directory the test fills.
#include <gtest/gtest.h>

#include <cstddef>

#include "shell/toolkit.h"
#include "support/anchor.h"
#include "support/fonts.h"
#include "support/surface.h"
#include "support/trace.h"

using testing_support::Anchor;
using testing_support::kBitmapFont;
using testing_support::kMono;
using testing_support::kSans;
using testing_support::kSerif;
using testing_support::MemoryPS;
using testing_support::PrivateFonts;
using testing_support::TraceCapture;

namespace {

// Entry i of a face list, which holds lCount entries past its declared one.
const char* entry(POUTLINEFACELIST list, LONG i) {
  return reinterpret_cast<const char*>(list) + offsetof(OUTLINEFACELIST, aszFacename) + size_t(i) * FACESIZE;
}

TEST(QueryOutlineFaces, KeepsItsListUntilTheFontsChangeAndEnumeratesOnce) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.write("tiny.bdf", kBitmapFont);
  Anchor anchor;
  MemoryPS ps;
  TraceCapture trace;
  POUTLINEFACELIST first = QueryOutlineFaces(ps.hps());
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->lCount, 1);  // the bitmap face is not an outline face
  EXPECT_STREQ(entry(first, 0), "DejaVu Sans");
  EXPECT_EQ(QueryOutlineFaces(ps.hps()), first);
  EXPECT_EQ(trace.lines("GpiQueryFonts").size(), 2u);  // one count, one fill, for both calls
  EXPECT_EQ(trace.lines("WinQueryAnchorBlock").size(), 2u);

  fonts.link(kSerif, "b.ttf");
  fonts.link(kSans, "c.ttf");  // the same face again, from another file
  POUTLINEFACELIST second = QueryOutlineFaces(ps.hps());
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(second->lCount, 3);
  EXPECT_STREQ(entry(second, 0), "DejaVu Sans");
  EXPECT_STREQ(entry(second, 1), "DejaVu Sans");
  EXPECT_STREQ(entry(second, 2), "Liberation Serif");
  EXPECT_EQ(trace.lines("GpiQueryFonts").size(), 4u);
}

TEST(QueryOutlineFaces, NoOutlineFaceIsAnEmptyListAndNoFontAtAllIsNone) {
  PrivateFonts fonts;
  fonts.write("tiny.bdf", kBitmapFont);
  Anchor anchor;
  MemoryPS ps;
  POUTLINEFACELIST list = QueryOutlineFaces(ps.hps());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->lCount, 0);

  fonts.remove("tiny.bdf");
  EXPECT_EQ(QueryOutlineFaces(ps.hps()), nullptr);
  // With nothing held, the next call builds again.
  fonts.link(kMono, "m.ttf");
  list = QueryOutlineFaces(ps.hps());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->lCount, 1);
  EXPECT_STREQ(entry(list, 0), "DejaVu Sans Mono");
}

}  // namespace
