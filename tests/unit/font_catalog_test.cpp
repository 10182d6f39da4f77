// The public font catalog and its change notice: GpiQueryFonts,
// GpiQueryFontAction, and realising and drawing the faces it lists, most of
// them under a private fontconfig configuration whose font directory the
// test fills.
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "font/catalog.h"
#include "shell/toolkit.h"
#include "support/anchor.h"
#include "support/fonts.h"
#include "support/surface.h"

using testing_support::Anchor;
using testing_support::kBitmapFont;
using testing_support::kMono;
using testing_support::kSans;
using testing_support::kSerif;
using testing_support::MemoryPS;
using testing_support::PrivateFonts;

namespace {

std::vector<FONTMETRICS> query_fonts(HPS hps) {
  LONG n = 0;
  LONG total = GpiQueryFonts(hps, QF_PUBLIC, nullptr, &n, 0, nullptr);
  std::vector<FONTMETRICS> fm(size_t(std::max<LONG>(total, 0)));
  n = total;
  EXPECT_EQ(GpiQueryFonts(hps, QF_PUBLIC, nullptr, &n, sizeof(FONTMETRICS), fm.data()), 0);
  EXPECT_EQ(n, total);
  return fm;
}

std::vector<std::string> names(const std::vector<FONTMETRICS>& fm) {
  std::vector<std::string> out;
  for (const FONTMETRICS& m : fm) out.push_back(m.szFacename);
  return out;
}

TEST(GpiQueryFonts, CountsThenFillsEveryFaceInNameOrder) {
  MemoryPS ps;
  const auto& faces = tl::font::Catalog::get().faces();
  ASSERT_GT(faces.size(), 10u);
  LONG n = 0;
  EXPECT_EQ(GpiQueryFonts(ps.hps(), QF_PUBLIC, nullptr, &n, 0, nullptr), LONG(faces.size()));
  EXPECT_EQ(n, 0);

  // Fewer than there are: the rest is the result, the count what was given.
  std::vector<FONTMETRICS> some(3);
  n = 3;
  EXPECT_EQ(GpiQueryFonts(ps.hps(), QF_PUBLIC, nullptr, &n, sizeof(FONTMETRICS), some.data()), LONG(faces.size()) - 3);
  EXPECT_EQ(n, 3);

  // More than there are: all of them, and nothing left over.
  std::vector<FONTMETRICS> all(faces.size() + 5);
  n = LONG(all.size());
  EXPECT_EQ(GpiQueryFonts(ps.hps(), QF_PUBLIC, nullptr, &n, sizeof(FONTMETRICS), all.data()), 0);
  ASSERT_EQ(n, LONG(faces.size()));
  for (size_t i = 0; i < 3; ++i) EXPECT_STREQ(some[i].szFacename, all[i].szFacename);

  for (LONG i = 0; i < n; ++i) {
    const FONTMETRICS& m = all[size_t(i)];
    SCOPED_TRACE(m.szFacename);
    EXPECT_TRUE(m.fsDefn & FM_DEFN_OUTLINE);  // the system's faces are all outline faces
    EXPECT_EQ(m.idRegistry, i + 1);
    // At the nominal 12 points (16 pels at 96 dpi) a face's ascender and
    // descender span at least most of its em.
    EXPECT_EQ(m.sNominalPointSize, 120);
    EXPECT_EQ(m.lEmHeight, 16);
    EXPECT_GE(m.lMaxAscender + m.lMaxDescender, 13);
    EXPECT_GE(m.lMaxDescender, 0);
    if (i > 0) {
      std::string a = all[size_t(i - 1)].szFacename, b = m.szFacename;
      for (char& c : a) c = char(std::tolower(static_cast<unsigned char>(c)));
      for (char& c : b) c = char(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_LE(a, b);
    }
  }
}

TEST(GpiQueryFonts, ARecordsNameRegistryAndCodePageRealiseThatVeryFace) {
  MemoryPS ps;
  std::vector<FONTMETRICS> fm = query_fonts(ps.hps());
  const auto& faces = tl::font::Catalog::get().faces();
  ASSERT_EQ(fm.size(), faces.size());
  bool saw_symbol = false;
  for (size_t i = 0; i < fm.size(); ++i) {
    SCOPED_TRACE(std::string(fm[i].szFacename) + ", record " + std::to_string(i));
    saw_symbol |= fm[i].usCodePage == 65400;
    FATTRS fat{};
    fat.usRecordLength = sizeof fat;
    std::strcpy(fat.szFacename, fm[i].szFacename);
    fat.idRegistry = fm[i].idRegistry;
    fat.usCodePage = fm[i].usCodePage;
    fat.fsType = FATTR_TYPE_KERNING | FATTR_TYPE_MBCS;
    ASSERT_EQ(GpiCreateLogFont(ps.hps(), nullptr, 1, &fat), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(ps.hps(), 1));
    EXPECT_EQ(ps.ps().face_info().file, faces[i]->file);
    EXPECT_EQ(ps.ps().face_info().index, faces[i]->index);
    FONTMETRICS realised;
    GpiQueryFontMetrics(ps.hps(), sizeof realised, &realised);
    EXPECT_STREQ(realised.szFacename, fm[i].szFacename);
    EXPECT_EQ(realised.idRegistry, fm[i].idRegistry);
    // The record's metrics are those of the font at its nominal size.
    EXPECT_EQ(realised.lMaxAscender, fm[i].lMaxAscender);
    EXPECT_EQ(realised.lMaxDescender, fm[i].lMaxDescender);
    GpiSetCharSet(ps.hps(), LCID_DEFAULT);
    GpiDeleteSetId(ps.hps(), 1);
  }
  EXPECT_TRUE(saw_symbol) << "no symbol face installed (fonts-urw-base35 has two)";
}

TEST(GpiQueryFonts, RefusesWhatItCannotAnswer) {
  MemoryPS ps;
  FONTMETRICS fm[2];
  LONG n = 2, negative = -1;
  EXPECT_EQ(GpiQueryFonts(NULLHANDLE, QF_PUBLIC, nullptr, &n, sizeof(FONTMETRICS), fm), GPI_ALTERROR);
  EXPECT_EQ(GpiQueryFonts(ps.hps(), QF_PUBLIC, nullptr, nullptr, 0, nullptr), GPI_ALTERROR);
  EXPECT_EQ(GpiQueryFonts(ps.hps(), QF_PUBLIC, nullptr, &negative, 0, nullptr), GPI_ALTERROR);
  EXPECT_EQ(GpiQueryFonts(ps.hps(), QF_PUBLIC, nullptr, &n, sizeof(FONTMETRICS), nullptr), GPI_ALTERROR);
  EXPECT_EQ(GpiQueryFonts(ps.hps(), 0, nullptr, &n, sizeof(FONTMETRICS), fm), GPI_ALTERROR);
  EXPECT_EQ(n, 2);  // untouched by refused calls
  // There are no private fonts.
  EXPECT_EQ(GpiQueryFonts(ps.hps(), QF_PRIVATE, nullptr, &n, sizeof(FONTMETRICS), fm), 0);
  EXPECT_EQ(n, 0);
  // By name, ignoring case: the faces of that name only.
  n = 2;
  EXPECT_EQ(GpiQueryFonts(ps.hps(), QF_PUBLIC, "dejavu sans", &n, sizeof(FONTMETRICS), fm), 0);
  ASSERT_EQ(n, 1);
  EXPECT_STREQ(fm[0].szFacename, "DejaVu Sans");
}

TEST(GpiQueryFonts, ListsBitmapFacesWithoutTheOutlineBitAndLeavesOutWhatFreeTypeCannotOpen) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.write("tiny.bdf", kBitmapFont);
  fonts.copy(kSerif, "broken.ttf");
  MemoryPS ps;
  EXPECT_EQ(names(query_fonts(ps.hps())), (std::vector<std::string>{"DejaVu Sans", "Liberation Serif", "Tiny Bitmap"}));
  std::vector<FONTMETRICS> fm = query_fonts(ps.hps());
  ASSERT_EQ(fm.size(), 3u);
  EXPECT_TRUE(fm[0].fsDefn & FM_DEFN_OUTLINE);
  EXPECT_FALSE(fm[2].fsDefn & FM_DEFN_OUTLINE);
  EXPECT_EQ(fm[2].lMaxAscender, 7);  // a bitmap face's own strike, in pels
  EXPECT_EQ(fm[2].lMaxDescender, 1);

  // The file turns to rubbish in place: the directory is unchanged, so
  // fontconfig's cache still lists it, but FreeType cannot open it.
  fonts.write("broken.ttf", std::string(4096, 'x'));
  tl::font::Catalog::get().reload();
  EXPECT_EQ(names(query_fonts(ps.hps())), (std::vector<std::string>{"DejaVu Sans", "Tiny Bitmap"}));
}

// Faces whose names meet when cut to 31 bytes (tests/fixtures/long-*.ttf).
TEST(GpiQueryFonts, GivesEveryDistinctFaceItsOwnNameAndRealisesEachByIt) {
  PrivateFonts fonts;
  const std::string fixtures = std::string(TYPELAB_SOURCE_DIR) + "/tests/fixtures/";
  for (const char* f : {"long-regular.ttf", "long-bold.ttf", "long-bold-copy.ttf", "long-bold-italic.ttf",
                        "long-light-italic.ttf", "long-a.ttf", "long-b.ttf"})
    fonts.link(fixtures + f, f);
  fonts.link(kSans, "sans.ttf");
  fonts.link("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-BoldOblique.ttf", "cut.ttf");
  tl::font::Catalog::get().reload();
  MemoryPS ps;
  const std::vector<FONTMETRICS> fm = query_fonts(ps.hps());
  EXPECT_EQ(names(fm), (std::vector<std::string>{
                           "DejaVu Sans",
                           "DejaVu Sans Condensed Bold Obli",  // cut as before: no other face meets it
                           "Fixture Extraordinarily Bd #2",
                           "Fixture Extraordinarily Long Bd",
                           "Fixture Quite Long SemiExpanded",  // fits: as it is
                           "Fixture Quite Long SmExp Bd",      // two copies of one face
                           "Fixture Quite Long SmExp Bd",
                           "Fixture Quite Long SmExp Bd It",
                           "Fixture Quite Long SmExp Lt It",
                       }));
  // Each name, without its registry number, realises a face of its own
  // family and style.
  const auto& faces = tl::font::Catalog::get().faces();
  ASSERT_EQ(faces.size(), fm.size());
  for (size_t i = 0; i < fm.size(); ++i) {
    SCOPED_TRACE(fm[i].szFacename);
    EXPECT_LE(std::strlen(fm[i].szFacename), 31u);
    FATTRS fat{};
    fat.usRecordLength = sizeof fat;
    std::strcpy(fat.szFacename, fm[i].szFacename);
    ASSERT_EQ(GpiCreateLogFont(ps.hps(), nullptr, 1, &fat), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(ps.hps(), 1));
    EXPECT_EQ(ps.ps().face_info().family, faces[i]->family);
    EXPECT_EQ(ps.ps().face_info().style, faces[i]->style);
    GpiSetCharSet(ps.hps(), LCID_DEFAULT);
    GpiDeleteSetId(ps.hps(), 1);
  }
}

TEST(GpiCreateLogFont, AFontThatWentAwayAfterItWasListedRealisesLikeAnUnknownFace) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.link(kSerif, "b.ttf");
  MemoryPS ps;
  std::vector<FONTMETRICS> fm = query_fonts(ps.hps());
  ASSERT_EQ(names(fm), (std::vector<std::string>{"DejaVu Sans", "Liberation Serif"}));
  fonts.remove("b.ttf");  // no one has asked whether the fonts changed

  FATTRS fat{};
  fat.usRecordLength = sizeof fat;
  std::strcpy(fat.szFacename, fm[1].szFacename);
  fat.idRegistry = fm[1].idRegistry;
  fat.usCodePage = fm[1].usCodePage;
  EXPECT_EQ(GpiCreateLogFont(ps.hps(), nullptr, 1, &fat), FONT_DEFAULT);
  GpiSetCharSet(ps.hps(), 1);
  FONTMETRICS realised;
  GpiQueryFontMetrics(ps.hps(), sizeof realised, &realised);
  EXPECT_STREQ(realised.szFacename, "DejaVu Sans");
  POINTL at{10, 100};
  EXPECT_EQ(GpiCharStringAt(ps.hps(), &at, 5, "Hello"), GPI_OK);
}

TEST(GpiCharStringAt, TextOutOfSightOpensNoFaceAndStillMovesThePosition) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.link(kSerif, "b.ttf");
  tl::font::Catalog::get().refresh();
  tl::font::drop_face_cache();
  MemoryPS ps(200, 100);
  CreateOutlineFont(ps.hps(), 1, "Liberation Serif", 0, 0);
  GpiSetCharSet(ps.hps(), 1);
  FONTMETRICS fm;
  GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm);  // measuring opens nothing either
  const size_t open_before = tl::font::cached_faces();
  for (LONG y : {-40, 140}) {  // below the bottom edge, above the top
    POINTL at{10, y};
    EXPECT_EQ(GpiCharStringAt(ps.hps(), &at, 5, "Hello"), GPI_OK);
  }
  EXPECT_EQ(tl::font::cached_faces(), open_before);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(ps.pixel(x, y), 0u) << x << "," << y;  // untouched (black)

  // Once the position is needed, it is where the text would have ended.
  POINTL seen{10, 50};
  GpiCharStringAt(ps.hps(), &seen, 5, "Hello");
  const POINTL end_seen = tl::gpi::lookup_ps(ps.hps())->position();
  EXPECT_GT(tl::font::cached_faces(), open_before);
  POINTL hidden{10, -40};
  GpiCharStringAt(ps.hps(), &hidden, 5, "Hello");
  const POINTL end_hidden = tl::gpi::lookup_ps(ps.hps())->position();
  EXPECT_EQ(end_hidden.x, end_seen.x);
  EXPECT_EQ(end_hidden.y, end_seen.y - 90);
  GpiSetCharSet(ps.hps(), LCID_DEFAULT);
  GpiDeleteSetId(ps.hps(), 1);
}

TEST(GpiQueryFontAction, ReportsEachChangeOncePerAnchorBlock) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  tl::font::Catalog::get().faces();
  Anchor one, two;
  // A block's first query reports a change: it has seen no fonts yet.
  EXPECT_EQ(GpiQueryFontAction(one.hab(), QFA_PUBLIC), QFA_PUBLIC);
  EXPECT_EQ(GpiQueryFontAction(one.hab(), QFA_PUBLIC), 0);
  EXPECT_EQ(GpiQueryFontAction(two.hab(), QFA_PUBLIC), QFA_PUBLIC);
  EXPECT_EQ(GpiQueryFontAction(two.hab(), QFA_PUBLIC), 0);

  // Within the same second as the last look: fontconfig's own check alone
  // would miss this.
  fonts.link(kSerif, "b.ttf");
  EXPECT_EQ(GpiQueryFontAction(one.hab(), QFA_PUBLIC), QFA_PUBLIC);
  EXPECT_EQ(GpiQueryFontAction(one.hab(), QFA_PUBLIC), 0);
  EXPECT_EQ(GpiQueryFontAction(two.hab(), QFA_PUBLIC), QFA_PUBLIC);
  EXPECT_EQ(GpiQueryFontAction(two.hab(), QFA_PUBLIC), 0);

  fonts.remove("a.ttf");
  EXPECT_EQ(GpiQueryFontAction(two.hab(), QFA_PUBLIC), QFA_PUBLIC);
  MemoryPS ps;
  EXPECT_EQ(names(query_fonts(ps.hps())), (std::vector<std::string>{"Liberation Serif"}));
  EXPECT_EQ(GpiQueryFontAction(one.hab(), QFA_PUBLIC), QFA_PUBLIC);
  // A font directory that does not exist is no change, until it does.
  EXPECT_EQ(GpiQueryFontAction(one.hab(), QFA_PUBLIC), 0);
  fonts.link_in_new_directory(kMono, "c.ttf");
  EXPECT_EQ(GpiQueryFontAction(one.hab(), QFA_PUBLIC), QFA_PUBLIC);
  EXPECT_EQ(GpiQueryFontAction(one.hab(), QFA_PUBLIC), 0);
  EXPECT_EQ(names(query_fonts(ps.hps())), (std::vector<std::string>{"DejaVu Sans Mono", "Liberation Serif"}));

  EXPECT_EQ(GpiQueryFontAction(NULLHANDLE, QFA_PUBLIC), GPI_ALTERROR);
}

}  // namespace
