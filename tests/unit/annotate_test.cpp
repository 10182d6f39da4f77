// The annotations' rules, on the pictures: every kind of mark where a
// program has what it marks, labels off the ink where there is room, marks
// at every end and join of StrokeCap, marks that scale with the font
// resolution; and the face behind each string: its trace comment and a
// mark for each character drawn without a glyph.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "core/settings.h"
#include "gpi/annotate.h"
#include "gpi/labels.h"
#include "gpi/ps.h"
#include "support/env.h"
#include "support/render.h"
#include "support/surface.h"
#include "support/trace.h"
#include "typelab/typelab.h"

namespace {

using testing_support::Image;
using testing_support::render;
using tl::gpi::Mark;

int channel(uint32_t rgb, int shift) { return int((rgb >> shift) & 0xFF); }

bool of_mark(uint32_t pel, Mark m) {
  for (int shift : {16, 8, 0})
    if (std::abs(channel(pel, shift) - channel(tl::gpi::kMarkRgb[int(m)], shift)) > 40) return false;
  return true;
}

// The bounds of the pels that differ between two pictures within a region
// (picture coordinates, from the top), as {x0, y0, x1, y1}; x0 > x1 when none.
std::array<int, 4> changed_bounds(const Image& a, const Image& b, int x0, int y0, int x1, int y1) {
  std::array<int, 4> r{x1, y1, x0, y0};
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (a.at(x, y) != b.at(x, y)) r = {std::min(r[0], x), std::min(r[1], y), std::max(r[2], x), std::max(r[3], y)};
  return r;
}

// --- Where labels go ---------------------------------------------------------

// Ink as a list of world boxes.
struct Blots : tl::gpi::Ink {
  std::vector<tl::BoxD> boxes;
  long ink(const tl::BoxD& b) const override {
    long n = 0;
    for (const tl::BoxD& o : boxes) n += b.meets(o);
    return n;
  }
};

TEST(LabelPlacer, GoesOffInkToTheNearestFreePlaceWithinReachElseStays) {
  Blots ink;
  ink.boxes = {{0, 100, 400, 140}};  // a line of text across the client
  tl::gpi::LabelPlacer placer(400, 300, ink, 2);
  const tl::BoxD want{200, 110, 260, 122};

  // Ink under the wanted place and room above and below: moved off it.
  const tl::gpi::Placed off = placer.place(want, {197, 107}, 100);
  EXPECT_TRUE(off.moved);
  EXPECT_EQ(ink.ink(off.box), 0);
  EXPECT_LT(std::abs(off.box.y0 - want.y0), 60);

  // A second label for the same mark goes off the first as well.
  const tl::gpi::Placed second = placer.place(want, {197, 107}, 100);
  EXPECT_TRUE(second.moved);
  EXPECT_FALSE(second.box.grown(-0.5).meets(off.box));
  EXPECT_EQ(ink.ink(second.box), 0);

  // Nothing free within reach: it keeps its place, ink or not.
  Blots all;
  all.boxes = {{0, 0, 400, 300}};
  tl::gpi::LabelPlacer full(400, 300, all, 2);
  const tl::gpi::Placed stays = full.place(want, {197, 107}, 100);
  EXPECT_FALSE(stays.moved);
  EXPECT_EQ(stays.box, want);
}

// On a picture: a short line under a long one, where the short line's
// label would cover the long line's letters. The label goes off them to
// the free room beside, so inside the long line's box, away from its own
// marks, not a pel changes.
TEST(LabelPlacement, ALabelThatWouldCoverLettersGoesToTheFreeRoomNear) {
  auto paint = [](bool annotate, std::vector<uint32_t>* pels) {
    testing_support::ScopedEnv on("TYPELAB_ANNOTATE", annotate ? "1" : "0");
    tl::reread_settings();
    {
      testing_support::MemoryPS ps(600, 300);
      ASSERT_TRUE(GpiErase(ps.hps()));
      const SIZEF box{20 << 16, 20 << 16};
      ASSERT_TRUE(GpiSetCharBox(ps.hps(), &box));
      const std::string long_line = "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", short_line = "Short";
      const POINTL under{10, 150}, over{10, 172};
      ASSERT_EQ(GpiCharStringAt(ps.hps(), &under, LONG(short_line.size()), short_line.data()), GPI_OK);
      ASSERT_EQ(GpiCharStringAt(ps.hps(), &over, LONG(long_line.size()), long_line.data()), GPI_OK);
      ps.ps().flush();  // as the end of a paint does
      if (annotate) tl::gpi::draw_notes(ps.ps());
      for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 600; ++x) pels->push_back(ps.pixel(x, y));
    }
    on.restore();
    tl::reread_settings();
  };
  std::vector<uint32_t> plain, marked;
  paint(false, &plain);
  paint(true, &marked);
  ASSERT_EQ(plain.size(), marked.size());
  // The long line's letters, from its start's arrows on to its end, a few
  // pels inside its box (baseline 172, the letters' top some 14 above).
  size_t covered = 0, ink = 0;
  for (int y = 175; y <= 184; ++y)
    for (int x = 60; x <= 300; ++x) {
      const size_t i = size_t(y) * 600 + size_t(x);
      ink += plain[i] != 0xFFFFFFu;
      covered += plain[i] != marked[i];
    }
  ASSERT_GT(ink, 100u);  // there are letters to cover
  EXPECT_EQ(covered, 0u);
  // And the label was drawn: the picture changed beside the lines.
  EXPECT_NE(plain, marked);
}

// A refusal that no string follows is still marked, at the top left.
TEST(RefusalMarks, ARefusalNoStringFollowsIsWrittenAtTheTopLeft) {
  testing_support::ScopedEnv on("TYPELAB_ANNOTATE", "1");
  tl::reread_settings();
  size_t marked = 0;
  {
    testing_support::MemoryPS ps(400, 300);
    ASSERT_TRUE(GpiErase(ps.hps()));
    const GRADIENTL none{0, 0};
    ASSERT_FALSE(GpiSetCharAngle(ps.hps(), &none));
    ps.ps().flush();
    tl::gpi::draw_notes(ps.ps());
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) marked += of_mark(ps.pixel(x, y), Mark::Refused) ? (y >= 250 ? 1 : 0) : 0;
  }
  on.restore();
  tl::reread_settings();
  EXPECT_GT(marked, 20u);
}

// --- Marks on the programs' pictures -----------------------------------------

struct MarkCase {
  const char* program;
  Mark mark;
  const char* set = nullptr;  // a TYPELAB_SET for the run
};

// Each program shows the kind of mark for what it teaches, outside the
// legend (the bottom-right corner).
class ProgramMarks : public testing::TestWithParam<MarkCase> {};

TEST_P(ProgramMarks, ShowTheMarkOfWhatTheProgramTeaches) {
  const MarkCase c = GetParam();
  testing_support::Env env = {{"TYPELAB_ANNOTATE", std::nullopt}};
  if (c.set) env["TYPELAB_SET"] = c.set;
  auto plain = render(c.program, "800x600", 96, env);
  env["TYPELAB_ANNOTATE"] = "1";
  auto marked = render(c.program, "800x600", 96, env);
  ASSERT_EQ(marked.exit_code, 0) << marked.error;
  size_t outside = 0;
  for (int y = 0; y < 600; ++y)
    for (int x = 0; x < 800; ++x)
      if (!(x >= 560 && y >= 440) && of_mark(marked.image.at(x, y), c.mark) && !of_mark(plain.image.at(x, y), c.mark))
        ++outside;
  EXPECT_GT(outside, 20u);
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramMarks,
                         testing::Values(MarkCase{"tlalign", Mark::Extra}, MarkCase{"StrokeCap", Mark::Line},
                                         MarkCase{"tlbroad", Mark::Line}, MarkCase{"tlslab", Mark::Line},
                                         MarkCase{"tlfall", Mark::Line}, MarkCase{"tlslant", Mark::Refused},
                                         MarkCase{"tlslant", Mark::CharBox},
                                         MarkCase{"StrokeCap", Mark::Refused, "GpiSetColor#1=99"}),
                         [](const testing::TestParamInfo<MarkCase>& p) {
                           return std::string(p.param.program) + "_" + std::to_string(int(p.param.mark));
                         });

TEST(StrokeCapMarks, DifferFromThePlainPictureAtEveryEndAndJoin) {
  auto plain = render("StrokeCap", "800x600", 96, {{"TYPELAB_ANNOTATE", std::nullopt}});
  auto marked = render("StrokeCap", "800x600", 96, {{"TYPELAB_ANNOTATE", "1"}});
  ASSERT_EQ(marked.exit_code, 0) << marked.error;
  const int cx = 800, cy = 600, half = cx / 40;
  for (int i = 0; i < 3; ++i) {
    // The figure's tips and its join, as the program places them.
    const std::vector<std::pair<int, int>> points = {
        {(10 * i + 1) * cx / 30, 3 * cy / 4}, {(10 * i + 9) * cx / 30, 3 * cy / 4}, {(10 * i + 5) * cx / 30, cy / 4}};
    for (auto [x, y] : points) {
      size_t changed = 0;
      for (int dy = -half - 6; dy <= half + 6; ++dy)
        for (int dx = -half - 6; dx <= half + 6; ++dx)
          changed += plain.image.world(x + dx, y + dy) != marked.image.world(x + dx, y + dy);
      EXPECT_GT(changed, 10u) << "figure " << i << " at (" << x << "," << y << ")";
    }
  }
}

TEST(AnnotationScale, MarksAt192DpiAreTwiceThePelSizeOfThoseAt96) {
  // The legend, alone in StrokeCap's bottom-right corner, at the same
  // client in inches.
  std::array<int, 4> bounds[2];
  for (int k : {1, 2}) {
    const std::string size = std::to_string(800 * k) + "x" + std::to_string(600 * k);
    auto plain = render("StrokeCap", size, 96 * k, {{"TYPELAB_ANNOTATE", std::nullopt}});
    auto marked = render("StrokeCap", size, 96 * k, {{"TYPELAB_ANNOTATE", "1"}});
    ASSERT_EQ(marked.exit_code, 0) << marked.error;
    bounds[k - 1] = changed_bounds(plain.image, marked.image, 500 * k, 540 * k, 800 * k, 600 * k);
    ASSERT_LE(bounds[k - 1][0], bounds[k - 1][2]) << "no legend at " << size;
  }
  for (int side : {0, 1}) {
    const double small = bounds[0][side + 2] - bounds[0][side] + 1, large = bounds[1][side + 2] - bounds[1][side] + 1;
    EXPECT_NEAR(large / small, 2.0, 0.1) << (side ? "height" : "width");
  }
}

// --- The face behind each string ---------------------------------------------

// The characters of text the face file has no glyph for, by its own
// character maps (a symbol face's bytes also as 0xF000 + byte).
int without_glyph(const std::string& file, const std::string& text) {
  FT_Library lib;
  FT_Face face;
  if (FT_Init_FreeType(&lib) != 0) return -1;
  if (FT_New_Face(lib, file.c_str(), 0, &face) != 0) return FT_Done_FreeType(lib), -1;
  int missing = 0;
  for (unsigned char ch : text) {
    bool found = false;
    for (int m = 0; m < face->num_charmaps && !found; ++m) {
      FT_Set_Charmap(face, face->charmaps[m]);
      const bool symbol = face->charmaps[m]->encoding == FT_ENCODING_MS_SYMBOL;
      found = FT_Get_Char_Index(face, ch) != 0 || (symbol && FT_Get_Char_Index(face, 0xF000 + ch) != 0) ||
              (face->charmaps[m]->encoding == FT_ENCODING_ADOBE_CUSTOM && FT_Get_Char_Index(face, ch) != 0);
    }
    missing += !found;
  }
  FT_Done_Face(face);
  FT_Done_FreeType(lib);
  return missing;
}

// Blobs of mark m's colour in rows top to bottom (from the top), counted by
// 4-connected flood fill.
int blobs_of(cairo_surface_t* s, Mark m, int top, int bottom) {
  cairo_surface_flush(s);
  const int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
  const int stride = cairo_image_surface_get_stride(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  std::vector<uint8_t> in(size_t(w) * h), seen(size_t(w) * h);
  for (int y = std::max(0, top); y < std::min(h, bottom); ++y)
    for (int x = 0; x < w; ++x)
      in[size_t(y) * w + x] =
          of_mark(*reinterpret_cast<const uint32_t*>(data + size_t(y) * stride + 4 * size_t(x)) & 0xFFFFFF, m);
  int count = 0;
  for (size_t start = 0; start < in.size(); ++start) {
    if (!in[start] || seen[start]) continue;
    ++count;
    std::vector<size_t> todo{start};
    seen[start] = 1;
    while (!todo.empty()) {
      const size_t at = todo.back();
      todo.pop_back();
      const int x = int(at % w), y = int(at / w);
      for (auto [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
        const int nx = x + dx, ny = y + dy;
        if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
        const size_t n = size_t(ny) * w + nx;
        if (in[n] && !seen[n]) seen[n] = 1, todo.push_back(n);
      }
    }
  }
  return count;
}

struct FaceCase {
  const char* family;
  std::string text;
  bool symbol;
};

class FaceComment : public testing::TestWithParam<FaceCase> {};

// The comment names the face and its file and counts the characters that
// file has no glyph for; the picture has one mark each.
TEST_P(FaceComment, CountsTheCharactersWithoutAGlyphAndMarksEach) {
  const FaceCase c = GetParam();
  testing_support::ScopedEnv on("TYPELAB_ANNOTATE", "1");
  tl::reread_settings();
  testing_support::TraceCapture capture;
  std::string file;
  int marks = -1;
  {
    testing_support::MemoryPS ps(1200, 200);
    FATTRS fat{};
    fat.usRecordLength = sizeof fat;
    fat.usCodePage = c.symbol ? 65400 : 0;
    const int len = std::snprintf(fat.szFacename, sizeof fat.szFacename, "%s", c.family);
    ASSERT_TRUE(len >= 0 && size_t(len) < sizeof fat.szFacename) << "family name too long: " << c.family;
    ASSERT_EQ(GpiCreateLogFont(ps.hps(), nullptr, 1, &fat), FONT_MATCH);
    ASSERT_TRUE(GpiSetCharSet(ps.hps(), 1));
    const SIZEF box{48 << 16, 48 << 16};
    ASSERT_TRUE(GpiSetCharBox(ps.hps(), &box));
    const POINTL at{10, 80};
    ASSERT_EQ(GpiCharStringAt(ps.hps(), &at, LONG(c.text.size()), c.text.data()), GPI_OK);
    file = ps.ps().face_info().file;
    tl::gpi::draw_notes(ps.ps());
    // The band the marks lie in, a third of the box over the baseline,
    // below where the labels go.
    marks = blobs_of(ps.surface(), Mark::Missing, 200 - 107, 200 - 85);
  }
  on.restore();
  tl::reread_settings();

  const std::vector<std::string> raw = capture.read().raw();
  const auto line =
      std::find_if(raw.begin(), raw.end(), [](const std::string& l) { return l.rfind("GpiCharStringAt", 0) == 0; });
  ASSERT_NE(line, raw.end());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(*line, m, std::regex(R"re( face "([^"]+)" ([^ ,]+), (\d+) missing(:.*)?$)re")))
      << *line;
  EXPECT_EQ(m[2].str(), file.substr(file.rfind('/') + 1));
  const int want = without_glyph(file, c.text);
  ASSERT_GE(want, 0) << file;
  EXPECT_EQ(std::stoi(m[3].str()), want) << *line;
  EXPECT_EQ(marks, want);
  EXPECT_EQ(m[4].str().find("symbol") != std::string::npos, c.symbol) << *line;
}

// Control characters no face has a glyph for, in a text face and in the
// symbol face of the dingbats.
INSTANTIATE_TEST_SUITE_P(Faces, FaceComment,
                         testing::Values(FaceCase{"Helvetica", std::string("A\x01 B\x02\x03 C", 8), false},
                                         FaceCase{"Helvetica", "Plain", false},
                                         FaceCase{"D050000L", std::string("ab\x05 c\x06", 6), true}));

}  // namespace
