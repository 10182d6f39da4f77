// Faces as they are opened for drawing: what a collection and the faces no
// longer in use keep in memory, variable fonts' named instances at their
// own coordinates, vertical metrics a face's own box contradicts, and a
// Type 1 face's kerning from the metrics file beside it.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>
#include <hb-ft.h>
#include <hb.h>
#include <malloc.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "font/catalog.h"
#include "font/face.h"
#include "support/fonts.h"
#include "support/temp_dir.h"

using testing_support::collection_of;
using testing_support::kMono;
using testing_support::kSans;
using testing_support::kSerif;
using testing_support::PrivateFonts;
using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;
using tl::font::FaceCache;

const std::string kFixtures = std::string(TYPELAB_SOURCE_DIR) + "/tests/fixtures";
const std::string kSansBold = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Bytes the allocator has handed out and not had back.
size_t heap_in_use() {
  struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Whether heap_in_use() sees allocations (a sanitizer's allocator hides
// them from it).
bool heap_is_counted() {
  const size_t before = heap_in_use();
  auto* block = new std::vector<char>(8 << 20, 1);
  const bool seen = heap_in_use() >= before + (8 << 20);
  delete block;
  return seen;
}

int width_of(tl::font::Face& face, const char* text) {
  int w = 0;
  for (const tl::font::ShapedGlyph& g : face.shape(text, int(std::strlen(text)))) w += g.x_advance;
  return w;
}

class FaceMemory : public ::testing::Test {
 protected:
  FaceMemory() { tl::font::drop_face_cache(); }
  ~FaceMemory() override {
    FaceCache::get().set_budget(budget_);
    tl::font::drop_face_cache();
  }
  TempDir dir;
  size_t budget_ = FaceCache::get().budget();
};

TEST_F(FaceMemory, ACollectionOpenedAsSeveralFacesKeepsAtMostOneFilesWorth) {
  if (!heap_is_counted()) GTEST_SKIP() << "the allocator's figures do not show this build's allocations";
  const std::string ttc = dir.file("three.ttc");
  std::ofstream(ttc, std::ios::binary) << collection_of({kSans, kSansBold, kSerif, kSans});
  const size_t file_size = size_t(fs::file_size(ttc));

  const size_t before = heap_in_use();
  std::vector<std::shared_ptr<tl::font::Face>> faces;
  for (int index = 0; index < 4; ++index) {
    faces.push_back(tl::font::open_cached(ttc, index, false));
    ASSERT_TRUE(faces.back()) << index;
    // Shaped and outlined, as drawing does.
    EXPECT_GT(width_of(*faces.back(), "Hello AV"), 0);
    EXPECT_FALSE(faces.back()->outline(faces.back()->shape("H", 1)[0].id).segments().empty());
  }
  const size_t kept = heap_in_use() - std::min(before, heap_in_use());
  EXPECT_LE(kept, file_size) << "four faces of a " << file_size << "-byte collection keep " << kept << " bytes";
  // The faces share the file's descriptor and its tables.
  for (const auto& f : faces) EXPECT_EQ(f->file(), faces[0]->file());
}

TEST_F(FaceMemory, FacesNoLongerInUseAreKeptWithinTheBudget) {
  FaceCache& cache = FaceCache::get();
  cache.set_budget(150 << 10);                     // two or three of these faces
  const size_t idle = tl::font::freetype_bytes();  // the library's own, no face open
  const std::vector<std::string> files = {kSans, kSansBold, kSerif, kMono,
                                          "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf"};
  std::shared_ptr<tl::font::Face> held = tl::font::open_cached(kMono, 0, false);
  for (int round = 0; round < 3; ++round)
    for (const std::string& file : files) {
      std::shared_ptr<tl::font::Face> face = tl::font::open_cached(file, 0, false);
      ASSERT_TRUE(face) << file;
      width_of(*face, "The quick brown fox");
      // The face in hand counts for nothing: it is in use.
      EXPECT_LE(cache.kept_bytes(), cache.budget());
      EXPECT_GT(face->bytes(), 0u);
      // What the faces count is what FreeType holds for them.
      EXPECT_LE(tl::font::freetype_bytes() - idle, cache.kept_bytes() + face->bytes() + held->bytes());
    }
  // The face still held stays open whatever the budget; of the others,
  // the last used and what the budget holds.
  EXPECT_LT(cache.size(), files.size());
  EXPECT_EQ(tl::font::open_cached(kMono, 0, false), held);
  cache.set_budget(0);
  EXPECT_EQ(cache.size(), 1u);  // the one held, also the last opened
  held.reset();
  EXPECT_EQ(cache.size(), 1u);  // kept as the last opened
  EXPECT_TRUE(tl::font::open_cached(kSans, 0, false));
  EXPECT_EQ(cache.size(), 1u);
  // A face let go gives FreeType's memory back.
  tl::font::drop_face_cache();
  EXPECT_EQ(tl::font::freetype_bytes(), idle);
}

// The top of the letter I, whose bar the slnt axis slants and the wght
// axis widens (tests/fixtures/make_variable_font.py).
struct Top {
  double left = 0, right = 0;
};
Top top_of_i(tl::font::Face& face) {
  Top t{1e9, -1e9};
  for (const auto& s : face.outline(face.shape("I", 1)[0].id).segments())
    for (const tl::PointD& p : s.p)
      if (p.y == 700) t.left = std::min(t.left, p.x), t.right = std::max(t.right, p.x);
  return t;
}

TEST(VariableFonts, NamedInstancesDrawAtTheirOwnDesignCoordinates) {
  PrivateFonts fonts;
  fonts.copy(kFixtures + "/variable.ttf", "v.ttf");
  tl::font::Catalog::get().reload();
  struct Case {
    const char* name;
    double left, right;  // the top of the bar
  } cases[] = {
      {"Fixture Variable", 100, 200},
      {"Fixture Variable Italic", 223, 323},  // slnt -10, a negative coordinate
      {"Fixture Variable Bold", 100, 260},    // wght 700: 3/5 of the way to 900
      {"Fixture Variable Bold Italic", 223, 383},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = tl::font::Catalog::get().match(c.name, tl::font::kCodePageText, 0);
    ASSERT_TRUE(m.found);
    EXPECT_EQ(m.face->name, c.name);
    auto face = tl::font::open_cached(m.face->file, m.face->index, false);
    ASSERT_TRUE(face);
    Top t = top_of_i(*face);
    EXPECT_NEAR(t.left, c.left, 1);
    EXPECT_NEAR(t.right, c.right, 1);
  }
}

TEST(BrokenMetrics, ADescentTheFacesOwnBoxContradictsIsBoundedByIt) {
  // usWinDescent 65535 where no glyph reaches more than 10 units below
  // the baseline; the ascent, 800 over a box reaching 700, is believed.
  auto m = tl::font::probe(kFixtures + "/tall-descent.ttf", 0);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->descender, 10);
  EXPECT_EQ(m->ascender, 800);
  auto face = tl::font::open_cached(kFixtures + "/tall-descent.ttf", 0, false);
  ASSERT_TRUE(face);
  EXPECT_EQ(face->metrics().descender, 10);
  // A face whose metrics agree with its box keeps them as they are.
  auto sans = tl::font::probe(kSans, 0);
  ASSERT_TRUE(sans);
  EXPECT_EQ(sans->descender, 483);
  EXPECT_EQ(sans->ascender, 1901);
}

TEST(Type1Faces, KernFromTheMetricsFileBesideThem) {
  const std::string dir = "/usr/share/fonts/type1/urw-base35/";
  const std::string otf = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";
  ASSERT_TRUE(fs::exists(dir + "C059-Roman.afm"));
  auto open_type = tl::font::open_cached(otf, 0, false);
  auto type1 = tl::font::open_cached(dir + "C059-Roman.t1", 0, false);
  ASSERT_TRUE(open_type && type1);
  // Without its metrics file, the same face spaces AV wider.
  TempDir alone;
  fs::copy_file(dir + "C059-Roman.t1", alone.file("C059-Roman.t1"));
  auto bare = tl::font::open_cached(alone.file("C059-Roman.t1"), 0, false);
  ASSERT_TRUE(bare);
  for (const char* text : {"AV", "To", "AVATAR"}) {
    SCOPED_TRACE(text);
    EXPECT_NEAR(width_of(*type1, text), width_of(*open_type, text), 2);  // the two copies round apart
    EXPECT_GT(width_of(*bare, text), width_of(*type1, text));
  }
}

// The metrics file read without FreeType's attaching gives what FreeType's
// own gives: the same kerning of every pair of printable characters, and
// the same box, ascent and descent, for every Type 1 face installed with
// one.
TEST(Type1Faces, MetricsFileReadAsFreeTypeReadsIt) {
  std::string text;
  for (char a = 33; a < 127; ++a)
    for (char b = 33; b < 127; ++b) text += {a, b};
  FT_Library lib = nullptr;
  ASSERT_EQ(FT_Init_FreeType(&lib), 0);
  int checked = 0, kerned = 0;
  for (const auto& entry : fs::directory_iterator("/usr/share/fonts/type1/urw-base35")) {
    const std::string t1 = entry.path().string();
    if (entry.path().extension() != ".t1") continue;
    const std::string afm = t1.substr(0, t1.size() - 3) + ".afm";
    if (!fs::exists(afm)) continue;
    SCOPED_TRACE(t1);
    FT_Face f = nullptr;
    ASSERT_EQ(FT_New_Face(lib, t1.c_str(), 0, &f), 0);
    ASSERT_EQ(FT_Attach_File(f, afm.c_str()), 0);
    auto ours = tl::font::open_cached(t1, 0, false);
    ASSERT_TRUE(ours);
    const tl::font::FaceMetrics& m = ours->metrics();
    EXPECT_EQ(m.bbox_ymin, f->bbox.yMin);
    EXPECT_EQ(m.bbox_ymax, f->bbox.yMax);
    EXPECT_EQ(m.ascender, f->ascender || f->descender ? f->ascender : f->bbox.yMax);
    EXPECT_EQ(m.descender, f->ascender || f->descender ? -f->descender : -f->bbox.yMin);
    FT_Set_Char_Size(f, 0, FT_F26Dot6(m.em) * 64, 72, 72);
    hb_font_t* hb = hb_ft_font_create_referenced(f);
    hb_ft_font_set_load_flags(hb, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    hb_buffer_t* buf = hb_buffer_create();
    hb_buffer_add_latin1(buf, reinterpret_cast<const uint8_t*>(text.data()), int(text.size()), 0, int(text.size()));
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, HB_SCRIPT_LATIN);
    hb_buffer_set_language(buf, hb_language_from_string("en", -1));
    hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_CHARACTERS);
    const hb_feature_t features[] = {{HB_TAG('k', 'e', 'r', 'n'), 1, 0, ~0u}, {HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u}};
    hb_shape(hb, buf, features, 2);
    unsigned n = 0;
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, &n);
    std::vector<tl::font::ShapedGlyph> got = ours->shape(text.data(), int(text.size()));
    ASSERT_EQ(got.size(), n);
    int differ = 0;
    for (unsigned i = 0; i < n; ++i) differ += got[i].x_advance != pos[i].x_advance / 64;
    EXPECT_EQ(differ, 0);
    kerned += FT_HAS_KERNING(f) ? 1 : 0;
    hb_buffer_destroy(buf);
    hb_font_destroy(hb);
    FT_Done_Face(f);
    ++checked;
  }
  FT_Done_FreeType(lib);
  EXPECT_GT(checked, 0);
  EXPECT_GT(kerned, 0);  // faces with pairs among them
}

}  // namespace
