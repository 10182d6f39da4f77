// Each program against its committed picture, docs/pictures/NAME.png, and
// its committed trace, docs/traces/NAME.trace, as `./typelab pictures` makes
// them: 800x600, 96 dpi, the faces of docs/pictures/fonts.conf. And the
// README: every picture shown, and the font alias example doing what it says.
#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/cairo_ptr.h"
#include "support/programs.h"
#include "support/render.h"
#include "support/temp_dir.h"

using testing_support::Image;

namespace fs = std::filesystem;

namespace {

const std::string kSource = TYPELAB_SOURCE_DIR;

using testing_support::programs;

// Any pel may differ by this much on a channel: rounding in blending and
// scaling. Beyond it, a pel must be an edge pel of the reference (one whose
// 3x3 neighbourhood is not of one colour) and differ by at most kEdge:
// an edge moved by a fraction of a pel changes the coverage of the pels it
// crosses, and those alone, up to 64 levels for a quarter pel (the steps
// of a glyph cache's positions). An edge moved a whole pel, a colour
// changed or something drawn or left out changes pels by more, or pels
// away from any edge, and fails.
constexpr int kNoise = 8;
constexpr int kEdge = 96;

int difference(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16}) worst = std::max(worst, std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)));
  return worst;
}

// p with its blue channel moved `by` levels, towards the middle.
uint32_t shade(uint32_t p, int by) {
  const int v = int(p & 0xFF);
  return (p & 0xFFFF00) | uint32_t(v >= 128 ? v - by : v + by);
}

bool is_edge(const Image& img, int x, int y) {
  const uint32_t c = img.at(x, y);
  for (int j = std::max(0, y - 1); j <= std::min(img.height - 1, y + 1); ++j)
    for (int i = std::max(0, x - 1); i <= std::min(img.width - 1, x + 1); ++i)
      if (img.at(i, j) != c) return true;
  return false;
}

struct Comparison {
  long tolerated = 0, beyond = 0;  // pels off by more than kNoise
  int worst = 0, worst_x = 0, worst_y = 0;
  // The reference faded, tolerated pels orange, pels beyond red.
  Image diff;
};

Comparison compare(const Image& want, const Image& got) {
  Comparison c;
  c.diff = want;
  for (int y = 0; y < want.height; ++y)
    for (int x = 0; x < want.width; ++x) {
      const int d = difference(want.at(x, y), got.at(x, y));
      uint32_t& out = c.diff.pixels[size_t(y) * size_t(want.width) + size_t(x)];
      const uint32_t grey = 192 + ((want.at(x, y) >> 8) & 0xFF) / 4;
      out = grey << 16 | grey << 8 | grey;
      if (d <= kNoise) continue;
      if (d <= kEdge && is_edge(want, x, y)) {
        ++c.tolerated;
        out = 0xFFA000;
        continue;
      }
      ++c.beyond;
      out = 0xFF0000;
      if (d > c.worst) {
        c.worst = d;
        c.worst_x = x;
        c.worst_y = y;
      }
    }
  return c;
}

bool save_png(const Image& img, const std::string& path) {
  tl::SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, img.width, img.height));
  cairo_surface_flush(s.get());
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  for (int y = 0; y < img.height; ++y)
    std::copy_n(&img.pixels[size_t(y) * size_t(img.width)], img.width,
                reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride)));
  cairo_surface_mark_dirty(s.get());
  return cairo_surface_write_to_png(s.get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

// The environment `./typelab pictures` paints in: the faces of
// docs/pictures/fonts.conf, and no user configuration or cache.
testing_support::Env picture_env(const testing_support::TempDir& home) {
  return {{"FONTCONFIG_FILE", kSource + "/docs/pictures/fonts.conf"},
          {"HOME", home.path()},
          {"XDG_CONFIG_HOME", home.file("config")},
          {"XDG_CACHE_HOME", home.file("cache")}};
}

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Renders `name` as `./typelab pictures` does (annotated: with
// TYPELAB_ANNOTATE=1) and compares it with the committed picture.
void expect_committed_picture(const std::string& name, bool annotated) {
  const std::string sub = annotated ? "annotated/" : "";
  const std::string committed = kSource + "/docs/pictures/" + sub + name + ".png";
  const Image want = testing_support::load_png(committed);
  ASSERT_GT(want.width, 0) << "no picture " << committed << "; make it with ./typelab pictures";

  testing_support::TempDir home;
  testing_support::Env env = picture_env(home);
  if (annotated) env["TYPELAB_ANNOTATE"] = "1";
  const testing_support::Render r = testing_support::render(name, "800x600", 96, env);
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const Image& got = r.image;
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);

  const Comparison c = compare(want, got);
  if (c.beyond == 0) return;
  const fs::path dir = fs::path(TYPELAB_BIN_DIR).parent_path() / "pictures-diff" / sub;
  fs::create_directories(dir);
  const std::string diff = (dir / (name + ".png")).string(), now = (dir / (name + "-new.png")).string();
  EXPECT_TRUE(save_png(c.diff, diff) && save_png(got, now));
  ADD_FAILURE() << name << " differs from " << committed << " at " << c.beyond << " pels beyond anti-aliasing (worst "
                << c.worst << " levels at (" << c.worst_x << "," << c.worst_y << ") from the top left), and at "
                << c.tolerated << " edge pels within it.\n  Difference (red beyond, orange within): " << diff
                << "\n  The new picture: " << now << "\n  If the change is meant, run ./typelab pictures.";
}

// The programs with an annotated picture in docs/pictures/annotated/.
std::vector<std::string> annotated_programs() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(kSource + "/docs/pictures/annotated"))
    if (e.path().extension() == ".png") names.push_back(e.path().stem().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Picture : public testing::TestWithParam<std::string> {};

TEST_P(Picture, MatchesTheCommittedPicture) { expect_committed_picture(GetParam(), false); }

INSTANTIATE_TEST_SUITE_P(Programs, Picture, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

class AnnotatedPicture : public testing::TestWithParam<std::string> {};

TEST_P(AnnotatedPicture, MatchesTheCommittedPicture) { expect_committed_picture(GetParam(), true); }

INSTANTIATE_TEST_SUITE_P(Programs, AnnotatedPicture, testing::ValuesIn(annotated_programs()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

// The calls a program makes at 800x600, line for line, against the trace
// committed beside its picture; comments on either side are left out, so
// only the calls, their arguments and their results count.
class GoldenTrace : public testing::TestWithParam<std::string> {};

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_P(GoldenTrace, MatchesTheCommittedTrace) {
  const std::string name = GetParam();
  const std::string committed = kSource + "/docs/traces/" + name + ".trace";
  ASSERT_TRUE(fs::is_regular_file(committed)) << "no trace " << committed << "; make it with ./typelab pictures";
  const testing_support::Trace want(read_lines(committed));

  testing_support::TempDir home;
  const testing_support::Render r = testing_support::render(name, "800x600", 96, picture_env(home));
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const std::vector<std::string>& got = r.trace.lines();
  if (got == want.lines()) return;

  // The new trace beside the build, for a full `diff`.
  const fs::path dir = fs::path(TYPELAB_BIN_DIR).parent_path() / "traces-diff";
  fs::create_directories(dir);
  const std::string now = (dir / (name + ".trace")).string();
  std::ofstream(now) << [&] {
    std::string all;
    for (const std::string& l : r.trace.raw()) all += l + "\n";
    return all;
  }();
  size_t i = 0;
  while (i < got.size() && i < want.size() && got[i] == want.lines()[i]) ++i;
  std::string shown;
  for (size_t k = i >= 2 ? i - 2 : 0; k < i; ++k) shown += "\n    " + got[k];
  for (size_t k = i; k < std::min(want.size(), i + 3); ++k) shown += "\n  - " + want.lines()[k];
  for (size_t k = i; k < std::min(got.size(), i + 3); ++k) shown += "\n  + " + got[k];
  ADD_FAILURE() << name << " makes other calls than " << committed << " from call " << i + 1 << " on (" << want.size()
                << " calls committed, " << got.size() << " made):" << shown << "\n  All of it: diff -u " << committed
                << " " << now << "\n  If the change is meant, run ./typelab pictures.";
}

INSTANTIATE_TEST_SUITE_P(Programs, GoldenTrace, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

// Image `img` with f(x, y, pel) applied to every pel.
template <class F>
Image map_pels(const Image& img, F f) {
  Image out = img;
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) out.pixels[size_t(y) * size_t(img.width) + size_t(x)] = f(x, y, img.at(x, y));
  return out;
}

// The picture resampled a quarter pel to the right: each pel a quarter its
// left neighbour, as coverage moves when an edge does.
Image quarter_pel_right(const Image& img) {
  return map_pels(img, [&](int x, int y, uint32_t p) {
    const uint32_t left = img.at(std::max(0, x - 1), y);
    uint32_t out = 0;
    for (int s : {0, 8, 16}) out |= ((3 * ((p >> s) & 0xFF) + ((left >> s) & 0xFF)) / 4) << s;
    return out;
  });
}

// The comparison itself, on changes of a picture whose size is known.
TEST(PictureComparison, PassesAntiAliasingAndFailsRealChanges) {
  const Image ref = testing_support::load_png(kSource + "/docs/pictures/tlslant.png");
  const Image other = testing_support::load_png(kSource + "/docs/pictures/tlturn.png");
  ASSERT_GT(ref.width, 0);
  ASSERT_EQ(other.width, ref.width);

  // A pel away from every edge, the first one in the top row.
  int clear_x = 0;
  while (is_edge(ref, clear_x, 0)) ++clear_x;
  Image row_down = ref;  // every row one lower
  std::rotate(row_down.pixels.rbegin(), row_down.pixels.rbegin() + ref.width, row_down.pixels.rend());

  const struct {
    const char* change;
    Image got;
    long beyond;  // -1: more than a thousand
  } cases[] = {
      {"every edge pel by kEdge, the others by kNoise",
       map_pels(ref, [&](int x, int y, uint32_t p) { return shade(p, is_edge(ref, x, y) ? kEdge : kNoise); }), 0},
      {"every edge a quarter pel to the right", quarter_pel_right(ref), 0},
      {"every row one lower", row_down, -1},
      {"another program's picture", other, -1},
      {"one pel away from the edges by kNoise + 1",
       map_pels(ref, [&](int x, int y, uint32_t p) { return x == clear_x && y == 0 ? shade(p, kNoise + 1) : p; }), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    const long beyond = compare(ref, c.got).beyond;
    if (c.beyond < 0)
      EXPECT_GT(beyond, 1000);
    else
      EXPECT_EQ(beyond, c.beyond);
  }
}

// The README shows every program's picture, and the contact sheet.
TEST(Readme, ShowsEveryPicture) {
  const std::string readme = read_file(kSource + "/README.md");
  ASSERT_FALSE(readme.empty());
  EXPECT_NE(readme.find("(docs/gallery.png)"), std::string::npos);
  EXPECT_TRUE(fs::exists(kSource + "/docs/gallery.png"));
  for (const std::string& name : programs())
    EXPECT_NE(readme.find("<img src=\"docs/pictures/" + name + ".png\""), std::string::npos) << name;
}

// The README's "Choosing fonts" example: its alias file, used as it says,
// realises the face it shows in the trace.
TEST(Readme, FontAliasExampleRealisesTheFaceItShows) {
  const std::string readme = read_file(kSource + "/README.md");
  const size_t section = readme.find("\n## Choosing fonts");
  ASSERT_NE(section, std::string::npos);
  const size_t open = readme.find("```xml\n", section);
  ASSERT_NE(open, std::string::npos);
  const size_t begin = open + 7, end = readme.find("```", begin);
  ASSERT_NE(end, std::string::npos);
  const size_t shown = readme.find("\nGpiQueryFontMetrics ", end);
  ASSERT_NE(shown, std::string::npos);
  const std::string expected = readme.substr(shown + 1, readme.find('\n', shown + 1) - shown - 1);

  testing_support::TempDir dir;
  const std::string conf = dir.file("my-fonts.conf");
  std::ofstream(conf) << readme.substr(begin, end - begin);
  const testing_support::Render r = testing_support::render(
      "tlheights", "800x600", 96, {{"FONTCONFIG_FILE", conf}, {"XDG_CACHE_HOME", dir.file("cache")}});
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const std::vector<std::string> metrics = r.calls("GpiQueryFontMetrics");
  ASSERT_FALSE(metrics.empty());
  EXPECT_EQ(metrics.front(), expected);
}

}  // namespace
