// What an off-screen run sets up: every program painted into a PNG with a
// display named, and what it set up noted by a shim
// (tests/shims/note_setup.cpp). None may connect to the display (Xlib is
// loaded into every process all the same, as cairo needs it); GEOS is
// loaded only into a program that strokes a wide line, and the font
// folders are watched only by one that asks about the fonts, as its
// committed trace shows.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/programs.h"
#include "support/render.h"
#include "support/temp_dir.h"

namespace {

const std::string kSource = TYPELAB_SOURCE_DIR;

using testing_support::programs;

std::vector<std::string> lines_of(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Whether a line of the committed trace is a call to any of `calls`.
bool calls_any(const std::vector<std::string>& trace, std::initializer_list<const char*> calls) {
  for (const std::string& line : trace)
    for (const char* call : calls)
      if (line.rfind(std::string(call) + " ", 0) == 0) return true;
  return false;
}

class Startup : public testing::TestWithParam<std::string> {};

TEST_P(Startup, SetsUpOnlyWhatItsCallsUse) {
  const std::string name = GetParam();
  const std::vector<std::string> trace = lines_of(kSource + "/docs/traces/" + name + ".trace");
  ASSERT_FALSE(trace.empty()) << "no committed trace for " << name;

  testing_support::TempDir home;
  const std::string notes = home.file("setup.txt");
  const testing_support::Render r =
      testing_support::render(name, "800x600", 96,
                              {{"FONTCONFIG_FILE", kSource + "/docs/pictures/fonts.conf"},
                               {"HOME", home.path()},
                               {"XDG_CACHE_HOME", home.file("cache")},
                               {"DISPLAY", ":65000"},  // named, but TYPELAB_OUTPUT wins
                               {"LD_PRELOAD", home.preloadable(TYPELAB_NOTE_SETUP)},
                               {"NOTE_SETUP", notes},
                               {"ASAN_OPTIONS", testing_support::asan_options_with_preload()}});
  ASSERT_EQ(r.exit_code, 0) << r.error;
  ASSERT_FALSE(r.image.pixels.empty()) << name << " wrote no picture";

  std::set<std::string> made;
  for (const std::string& call : lines_of(notes)) made.insert(call);
  EXPECT_FALSE(made.count("XOpenDisplay")) << name << " opened a display connection";
  EXPECT_EQ(made.count("GEOS loaded") > 0, calls_any(trace, {"GpiStrokePath", "GpiModifyPath"}))
      << name << ": GEOS is for wide lines alone";
  EXPECT_EQ(made.count("inotify_init1") > 0, calls_any(trace, {"GpiQueryFonts", "GpiQueryFontAction"}))
      << name << ": the font folders are watched once the fonts are asked about";
}

INSTANTIATE_TEST_SUITE_P(Programs, Startup, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
