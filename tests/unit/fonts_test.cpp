// The public font catalog and its change notice: GpiQueryFonts,
// GpiQueryFontAction, the toolkit's cached face list, and the two programs
// that list every face (tlfaces, TypeRoll), most of them under a private
// fontconfig configuration whose font directory the test fills.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "font/catalog.h"
#include "memory_ps.h"
#include "offscreen.h"
#include "shell/toolkit.h"
#include "typeroll.h"

MRESULT EXPENTRY ClientWndProc_TypeRoll(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
void PaintClient_tlfaces(HPS hps, SHORT cxClient, SHORT cyClient);

using testing_support::MemoryPS;
using testing_support::TempDir;
using testing_support::TraceCapture;
namespace fs = std::filesystem;

namespace {

const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const std::string kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
const std::string kDingbats = "/usr/share/fonts/opentype/urw-base35/D050000L.otf";  // a symbol face

// An 8-pel bitmap face of one glyph, in BDF, the plain-text bitmap format.
const char kBitmapFont[] = R"(STARTFONT 2.1
FONT -misc-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 8 8 0 -1
STARTPROPERTIES 3
FAMILY_NAME "Tiny Bitmap"
FONT_ASCENT 7
FONT_DESCENT 1
ENDPROPERTIES
CHARS 1
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 8 0
BBX 8 8 0 -1
BITMAP
18
24
42
7E
42
42
42
00
ENDCHAR
ENDFONT
)";

// A fontconfig configuration of our own, with one font directory that the
// test fills and one that does not exist yet (as most users' ~/.fonts), in
// force for this process (the catalog is reloaded) and for the programs it
// starts (env()). The system's configuration comes back when it goes.
class PrivateFonts {
 public:
  PrivateFonts()
      : dir_(tmp_.path() + "/fonts"), absent_(tmp_.path() + "/later"), conf_(tmp_.path() + "/fonts.conf") {
    fs::create_directories(dir_);
    std::ofstream(conf_) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                         << "  <dir>" << dir_ << "</dir>\n  <dir>" << absent_ << "</dir>\n"
                         << "  <cachedir>" << tmp_.path() << "/cache</cachedir>\n"
                         << "</fontconfig>\n";
    if (const char* old = std::getenv("FONTCONFIG_FILE")) saved_ = old;
    setenv("FONTCONFIG_FILE", conf_.c_str(), 1);
    pm::font::Catalog::get().reload();
  }
  ~PrivateFonts() {
    if (saved_)
      setenv("FONTCONFIG_FILE", saved_->c_str(), 1);
    else
      unsetenv("FONTCONFIG_FILE");
    pm::font::Catalog::get().reload();
  }
  PrivateFonts(const PrivateFonts&) = delete;
  PrivateFonts& operator=(const PrivateFonts&) = delete;

  // A link named `name` to an installed font file.
  void link(const std::string& target, const std::string& name) {
    fs::create_symlink(target, dir_ + "/" + name);
  }
  void copy(const std::string& source, const std::string& name) { fs::copy_file(source, dir_ + "/" + name); }
  // Writes a file; over an existing one, in place, so that the directory
  // itself does not change.
  void write(const std::string& name, const std::string& content) {
    std::ofstream(dir_ + "/" + name, std::ios::trunc) << content;
  }
  void remove(const std::string& name) { fs::remove(dir_ + "/" + name); }
  // Makes the directory that did not exist, with a link to a font in it.
  void link_in_new_directory(const std::string& target, const std::string& name) {
    fs::create_directories(absent_);
    fs::create_symlink(target, absent_ + "/" + name);
  }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  testing_support::Env env() const { return {{"FONTCONFIG_FILE", conf_}}; }

 private:
  TempDir tmp_;
  std::string dir_, absent_, conf_;
  std::optional<std::string> saved_;
};

// An anchor block of this thread; the offscreen driver serves it.
class Anchor {
 public:
  Anchor() {
    setenv("PM_OUTPUT", (tmp_.path() + "/unused.png").c_str(), 1);
    hab_ = WinInitialize(0);
  }
  ~Anchor() {
    WinTerminate(hab_);
    unsetenv("PM_OUTPUT");
  }
  Anchor(const Anchor&) = delete;
  Anchor& operator=(const Anchor&) = delete;
  HAB hab() const { return hab_; }

 private:
  TempDir tmp_;
  HAB hab_ = NULLHANDLE;
};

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

// One drawn line of a trace: the start point and the text, with the
// metrics queried just before it.
struct Line {
  long x, y;
  std::string text;
  long asc, desc;
};

std::vector<Line> drawn_lines(const std::vector<std::string>& trace) {
  static const std::regex metrics(R"re(^GpiQueryFontMetrics .*FONTMETRICS\{".*",asc=(-?\d+),desc=(-?\d+),)re");
  static const std::regex text(R"re(^GpiCharStringAt \((-?\d+),(-?\d+)\) \d+ "(.*)" -> 1$)re");
  std::vector<Line> out;
  long asc = 0, desc = 0;
  std::smatch m;
  for (const std::string& l : trace) {
    if (std::regex_search(l, m, metrics)) {
      asc = std::stol(m[1]);
      desc = std::stol(m[2]);
    } else if (std::regex_search(l, m, text)) {
      out.push_back({std::stol(m[1]), std::stol(m[2]), m[3], asc, desc});
    }
  }
  return out;
}

// Each line's baseline lies its own ascender below the top of its line,
// which is the previous line's descender below that line's baseline.
void expect_own_pitch(const std::vector<Line>& lines, long top) {
  for (const Line& l : lines) {
    EXPECT_EQ(l.y, top - l.asc) << l.text;
    top = l.y - l.desc;
  }
}

// --- GpiQueryFonts ---------------------------------------------------------

TEST(GpiQueryFonts, CountsThenFillsEveryFaceInNameOrder) {
  MemoryPS ps;
  const auto& faces = pm::font::Catalog::get().faces();
  ASSERT_GT(faces.size(), 10u);
  LONG n = 0;
  EXPECT_EQ(GpiQueryFonts(ps.hps(), QF_PUBLIC, nullptr, &n, 0, nullptr), LONG(faces.size()));
  EXPECT_EQ(n, 0);

  // Fewer than there are: the rest is the result, the count what was given.
  std::vector<FONTMETRICS> some(3);
  n = 3;
  EXPECT_EQ(GpiQueryFonts(ps.hps(), QF_PUBLIC, nullptr, &n, sizeof(FONTMETRICS), some.data()),
            LONG(faces.size()) - 3);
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
  const auto& faces = pm::font::Catalog::get().faces();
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
  EXPECT_EQ(names(query_fonts(ps.hps())),
            (std::vector<std::string>{"DejaVu Sans", "Liberation Serif", "Tiny Bitmap"}));
  std::vector<FONTMETRICS> fm = query_fonts(ps.hps());
  ASSERT_EQ(fm.size(), 3u);
  EXPECT_TRUE(fm[0].fsDefn & FM_DEFN_OUTLINE);
  EXPECT_FALSE(fm[2].fsDefn & FM_DEFN_OUTLINE);
  EXPECT_EQ(fm[2].lMaxAscender, 7);  // a bitmap face's own strike, in pels
  EXPECT_EQ(fm[2].lMaxDescender, 1);

  // The file turns to rubbish in place: the directory is unchanged, so
  // fontconfig's cache still lists it, but FreeType cannot open it.
  fonts.write("broken.ttf", std::string(4096, 'x'));
  pm::font::Catalog::get().reload();
  EXPECT_EQ(names(query_fonts(ps.hps())), (std::vector<std::string>{"DejaVu Sans", "Tiny Bitmap"}));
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
  pm::font::Catalog::get().refresh();
  pm::font::drop_face_cache();
  MemoryPS ps(200, 100);
  CreateOutlineFont(ps.hps(), 1, "Liberation Serif", 0, 0);
  GpiSetCharSet(ps.hps(), 1);
  FONTMETRICS fm;
  GpiQueryFontMetrics(ps.hps(), sizeof fm, &fm);  // measuring opens nothing either
  const size_t open_before = pm::font::cached_faces();
  for (LONG y : {-40, 140}) {  // below the bottom edge, above the top
    POINTL at{10, y};
    EXPECT_EQ(GpiCharStringAt(ps.hps(), &at, 5, "Hello"), GPI_OK);
  }
  EXPECT_EQ(pm::font::cached_faces(), open_before);
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(ps.pixel(x, y), 0u) << x << "," << y;  // untouched (black)

  // Once the position is needed, it is where the text would have ended.
  POINTL seen{10, 50};
  GpiCharStringAt(ps.hps(), &seen, 5, "Hello");
  const POINTL end_seen = pm::gpi::lookup_ps(ps.hps())->position();
  EXPECT_GT(pm::font::cached_faces(), open_before);
  POINTL hidden{10, -40};
  GpiCharStringAt(ps.hps(), &hidden, 5, "Hello");
  const POINTL end_hidden = pm::gpi::lookup_ps(ps.hps())->position();
  EXPECT_EQ(end_hidden.x, end_seen.x);
  EXPECT_EQ(end_hidden.y, end_seen.y - 90);
  GpiSetCharSet(ps.hps(), LCID_DEFAULT);
  GpiDeleteSetId(ps.hps(), 1);
}

// --- GpiQueryFontAction ----------------------------------------------------

TEST(GpiQueryFontAction, ReportsEachChangeOncePerAnchorBlock) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  pm::font::Catalog::get().faces();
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

// --- QueryOutlineFaces -----------------------------------------------------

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

// --- tlfaces ---------------------------------------------------------------

TEST(Tlfaces, DrawsEachListedFaceInItselfStepsByItsOwnMetricsAndStopsBelowTheEdge) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.link(kSans, "b.ttf");  // listed twice, drawn twice
  fonts.link(kSerif, "c.ttf");
  fonts.link(kDingbats, "d.otf");
  fonts.link(kMono, "e.ttf");
  auto r = testing_support::render("tlfaces", "400x300", 96, fonts.env());
  ASSERT_EQ(r.exit_code, 0) << r.error;
  std::vector<Line> lines = drawn_lines(r.trace);
  std::vector<std::string> texts;
  for (const Line& l : lines) texts.push_back(l.text);
  EXPECT_EQ(texts, (std::vector<std::string>{
                       "D050000L - 120 decipoints, width 120",
                       "DejaVu Sans - 120 decipoints, width 120",
                       "DejaVu Sans - 120 decipoints, width 120",
                       "DejaVu Sans Mono - 120 decipoints, width 120",
                       "Liberation Serif - 120 decipoints, width 120",
                   }));
  expect_own_pitch(lines, 300);
  // The symbol face needed the second attempt with its code page.
  EXPECT_EQ(r.calls("GpiCreateLogFont").size(), 6u);

  // A low client: the loop ends with the first line that ends below the
  // edge, and draws that line.
  auto low = testing_support::render("tlfaces", "400x40", 96, fonts.env());
  ASSERT_EQ(low.exit_code, 0) << low.error;
  lines = drawn_lines(low.trace);
  ASSERT_GE(lines.size(), 2u);
  ASSERT_LT(lines.size(), 5u);
  expect_own_pitch(lines, 40);
  for (size_t i = 0; i + 1 < lines.size(); ++i) EXPECT_GE(lines[i].y - lines[i].desc, 0) << i;
  EXPECT_LT(lines.back().y - lines.back().desc, 0);
  // Each face's font is created and deleted within its line.
  EXPECT_EQ(low.calls("GpiDeleteSetId").size(), lines.size());
}

TEST(Tlfaces, ClientOfNoHeightDrawsOneLineOutOfSightAndNoListNothing) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.link(kSerif, "c.ttf");
  {
    Anchor anchor;
    MemoryPS ps(400, 10);
    TraceCapture trace;
    PaintClient_tlfaces(ps.hps(), 400, 0);
    EXPECT_EQ(trace.lines("GpiCharStringAt").size(), 1u);
    EXPECT_EQ(trace.lines("GpiDeleteSetId").size(), 1u);
  }

  PrivateFonts none;
  auto empty = testing_support::render("tlfaces", "400x300", 96, none.env());
  ASSERT_EQ(empty.exit_code, 0) << empty.error;
  EXPECT_TRUE(empty.calls("GpiCreateLogFont").empty());
  for (uint32_t p : empty.image.pixels) ASSERT_EQ(p, 0xFFFFFFu);
}

// --- TypeRoll --------------------------------------------------------------

TEST(TypeRoll, ListsEveryOutlineRecordInItsOwnFontAtTwelvePoints) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.link(kSans, "b.ttf");
  fonts.link(kDingbats, "d.otf");
  fonts.link(kSerif, "c.ttf");
  fonts.write("tiny.bdf", kBitmapFont);
  for (int dpi : {96, 120}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    auto r = testing_support::render("TypeRoll", "500x400", dpi, fonts.env());
    ASSERT_EQ(r.exit_code, 0) << r.error;
    std::vector<Line> lines = drawn_lines(r.trace);
    std::vector<std::string> texts;
    for (const Line& l : lines) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{" D050000L - 12 points", " DejaVu Sans - 12 points",
                                               " DejaVu Sans - 12 points", " Liberation Serif - 12 points"}));
    expect_own_pitch(lines, 400);
    // The box: resolution x 65536 x 12 / 72, once, before any font.
    const std::string box = dpi == 96 ? "GpiSetCharBox (16,16) -> 1" : "GpiSetCharBox (20,20) -> 1";
    EXPECT_EQ(r.calls("GpiSetCharBox"), std::vector<std::string>{box});
    // The two faces of one name are told apart by their registry numbers.
    std::vector<std::string> created = r.calls("GpiCreateLogFont");
    ASSERT_EQ(created.size(), 4u);
    EXPECT_EQ(created[1], "GpiCreateLogFont 1 FATTRS{\"DejaVu Sans\",reg=2,cp=850} -> 2");
    EXPECT_EQ(created[2], "GpiCreateLogFont 1 FATTRS{\"DejaVu Sans\",reg=3,cp=850} -> 2");
    EXPECT_EQ(created[0], "GpiCreateLogFont 1 FATTRS{\"D050000L\",reg=1,cp=65400} -> 2");
  }
}

TEST(TypeRoll, WithoutOutlineFontsShowsTheErasedBackgroundOnly) {
  PrivateFonts fonts;
  fonts.write("tiny.bdf", kBitmapFont);
  auto r = testing_support::render("TypeRoll", "300x200", 96, fonts.env());
  ASSERT_EQ(r.exit_code, 0) << r.error;
  EXPECT_TRUE(r.calls("GpiCreateLogFont").empty());
  for (uint32_t p : r.image.pixels) ASSERT_EQ(p, 0xFFFFFFu);
}

// TypeRoll's window procedure in a window of this process, painted on
// demand.
class TypeRollWindow {
 public:
  TypeRollWindow() {
    hmq_ = WinCreateMsgQueue(anchor_.hab(), 0);
    WinRegisterClass(anchor_.hab(), "TypeRoll", ClientWndProc_TypeRoll, CS_SIZEREDRAW, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_SHELLPOSITION | FCF_TASKLIST;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "TypeRoll", nullptr, 0, NULLHANDLE, 0, &client_);
  }
  ~TypeRollWindow() {
    WinDestroyWindow(frame_);
    WinDestroyMsgQueue(hmq_);
  }
  // One paint of the whole client; the lines it drew.
  std::vector<std::string> paint() {
    TraceCapture trace;
    WinInvalidateRect(client_, nullptr, FALSE);
    QMSG q;
    if (!WinGetMsg(anchor_.hab(), &q, NULLHANDLE, 0, 0) || q.msg != WM_PAINT) return {"no paint"};
    WinDispatchMsg(anchor_.hab(), &q);
    std::vector<std::string> texts;
    for (const Line& l : drawn_lines(trace.lines())) texts.push_back(l.text);
    return texts;
  }

 private:
  Anchor anchor_;
  HMQ hmq_ = NULLHANDLE;
  HWND frame_ = NULLHANDLE, client_ = NULLHANDLE;
};

TEST(TypeRoll, AFontInstalledOrRemovedWhileItRunsShowsAtTheNextPaint) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  TypeRollWindow window;
  EXPECT_EQ(window.paint(), std::vector<std::string>{" DejaVu Sans - 12 points"});
  fonts.link(kSerif, "b.ttf");
  EXPECT_EQ(window.paint(), (std::vector<std::string>{" DejaVu Sans - 12 points", " Liberation Serif - 12 points"}));
  EXPECT_EQ(window.paint(), (std::vector<std::string>{" DejaVu Sans - 12 points", " Liberation Serif - 12 points"}));
  fonts.remove("a.ttf");
  EXPECT_EQ(window.paint(), std::vector<std::string>{" Liberation Serif - 12 points"});
  fonts.remove("b.ttf");
  EXPECT_EQ(window.paint(), std::vector<std::string>{});
  fonts.link(kMono, "c.ttf");
  EXPECT_EQ(window.paint(), std::vector<std::string>{" DejaVu Sans Mono - 12 points"});
}

}  // namespace
