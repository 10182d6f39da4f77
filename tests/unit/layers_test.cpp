// What the include paths cannot hold of the layers (platform/CMakeLists.txt
// states them; tests/layers shows the build refusing the rest):
//   - a system library's header only where the library is linked
//     (<build>/generated/library_places.txt): X11, fontconfig, GEOS and
//     libpng lie on the compiler's own path, and cairo's flags carry
//     FreeType's, so the build alone would let them anywhere;
//   - the public header, the shell and the programs include no system
//     header in brackets but the C and C++ standard library's;
//   - no include climbs out of its folder ("../"), past the include roots.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each library's headers, by the pkg-config module that names it there.
const std::map<std::string, std::vector<std::string>> kLibraryHeaders = {
    {"x11", {"X11/"}},
    {"fontconfig", {"fontconfig/"}},
    {"freetype2", {"ft2build.h", "freetype/", "FT_"}},  // FT_...: the macros naming its headers
    {"harfbuzz", {"hb.h", "hb-", "harfbuzz/"}},
    {"geos", {"geos_c.h", "geos/", "geos.h"}},
    {"cairo", {"cairo.h", "cairo-", "cairo/"}},
    {"libpng", {"png.h", "pngconf.h"}},
};

// The C library's headers; the C++ library's have no extension and no folder.
const std::set<std::string> kCHeaders = {
    "assert.h",  "complex.h", "ctype.h",  "errno.h",  "fenv.h",   "float.h",       "inttypes.h", "iso646.h",
    "limits.h",  "locale.h",  "math.h",   "setjmp.h", "signal.h", "stdalign.h",    "stdarg.h",   "stdatomic.h",
    "stdbool.h", "stddef.h",  "stdint.h", "stdio.h",  "stdlib.h", "stdnoreturn.h", "string.h",   "tgmath.h",
    "threads.h", "time.h",    "uchar.h",  "wchar.h",  "wctype.h"};

bool is_standard(const std::string& h) { return kCHeaders.count(h) || h.find_first_of("./") == std::string::npos; }

std::string library_of(const std::string& h) {
  for (const auto& [lib, prefixes] : kLibraryHeaders)
    for (const std::string& p : prefixes)
      if (h.rfind(p, 0) == 0) return lib;
  return "";
}

// Where each library may be included: place (a folder "font/" or a file) and
// the libraries there.
using Places = std::vector<std::pair<std::string, std::set<std::string>>>;

Places read_places(const fs::path& file) {
  Places out;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string place, lib;
    words >> place;
    std::set<std::string> libs;
    while (words >> lib) libs.insert(lib);
    out.emplace_back(place, libs);
  }
  return out;
}

bool may_include(const Places& places, const std::string& file, const std::string& lib) {
  for (const auto& [place, libs] : places)
    if ((file == place || (place.back() == '/' && file.rfind(place, 0) == 0)) && libs.count(lib)) return true;
  return false;
}

// The header a line includes, as written: "x" for "x", <x> for <x>, the name
// alone for a macro (#include FT_FREETYPE_H); "" for a line that includes
// nothing. Blanks are allowed around the #.
std::string include_of(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos) return "";
  if (line[at] == '"' || line[at] == '<') {
    size_t end = line.find(line[at] == '"' ? '"' : '>', at + 1);
    return end == std::string::npos ? "" : line.substr(at, end - at + 1);
  }
  size_t end = line.find_first_of(" \t/", at);
  return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Why `file` (relative to the root) may not include `header` (as written),
// or "" when it may.
std::string why_not(const Places& places, const std::string& file, const std::string& header) {
  const bool quoted = header[0] == '"';
  const bool bracketed = header[0] == '<';
  const std::string name = quoted || bracketed ? header.substr(1, header.size() - 2) : header;
  if (name.find("..") != std::string::npos) return "out of its folder";
  if (quoted) return "";
  const bool platform = file.rfind("platform/", 0) == 0;
  if (!platform || file.rfind("platform/include/", 0) == 0)
    return bracketed && is_standard(name) ? "" : "the standard library alone";
  const std::string lib = library_of(name);
  if (lib.empty()) return "";  // the standard library's or the system's own
  return may_include(places, file.substr(9), lib) ? "" : lib + " is not linked there";
}

// One line per include against the rules: "file:line: includes header (why)",
// file relative to the root of the tree.
std::vector<std::string> violations(const fs::path& root, const Places& places) {
  std::vector<std::string> out;
  for (const char* folder : {"platform", "shell", "demos", "typeroll", "strokecap"}) {
    if (!fs::is_directory(root / folder)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      std::ifstream in(entry.path());
      int n = 0;
      for (std::string line; std::getline(in, line);) {
        ++n;
        const std::string header = include_of(line);
        if (header.empty()) continue;
        const std::string why = why_not(places, file, header);
        if (!why.empty()) out.push_back(file + ":" + std::to_string(n) + ": includes " + header + " (" + why + ")");
      }
    }
  }
  return out;
}

const Places& places() {
  static const Places p = read_places(TYPELAB_LIBRARY_PLACES);
  return p;
}

TEST(Layers, EveryIncludeFollowsTheRules) {
  const fs::path root = TYPELAB_SOURCE_DIR;
  ASSERT_TRUE(fs::is_directory(root / "platform" / "core")) << root;
  ASSERT_FALSE(places().empty()) << TYPELAB_LIBRARY_PLACES;
  std::vector<std::string> bad = violations(root, places());
  std::string list;
  for (const std::string& b : bad) list += "\n  " + b;
  EXPECT_TRUE(bad.empty()) << "includes against the rules:" << list;
}

// Each row plants one file with one include in a tree of its own, so each
// kind of include is seen to pass or fail alone.
struct Planted {
  const char* file;
  const char* text;
  bool allowed;
};

const Planted kPlanted[] = {
    // System libraries, each where it is linked.
    {"platform/display/x11.cpp", "#include <X11/Xlib.h>", true},
    {"platform/display/offscreen.cpp", "#include <X11/Xlib.h>", false},
    {"platform/font/catalog.cpp", "#include <fontconfig/fontconfig.h>", true},
    {"platform/gpi/ps.cpp", "#include <fontconfig/fontconfig.h>", false},
    {"platform/font/face.cpp", "#include FT_FREETYPE_H", true},
    {"platform/gpi/glyphs.cpp", "#include <ft2build.h>", false},
    {"platform/gpi/glyphs.cpp", "  # include FT_OUTLINE_H", false},
    {"platform/stroke/stroke.cpp", "#include <geos_c.h>", true},
    {"platform/gpi/draw.cpp", "#include <geos_c.h>", false},
    {"platform/display/picture.cpp", "#include <png.h>", true},
    {"platform/gpi/ps.cpp", "#include <png.h>", false},
    {"platform/core/cairo_ptr.h", "#include <cairo.h>", true},
    {"platform/core/geometry.h", "#include <cairo.h>", false},
    {"platform/api/drawing.cpp", "#include <cairo-pdf.h>", false},  // shown to api through gpi, not its own
    {"platform/font/face.h", "// #include <cairo.h> (a comment)", true},
    {"platform/trace/trace.cpp", "#include <sys/stat.h>", true},
    // The public header, the shell and the programs: the standard library.
    {"platform/include/typelab/types.h", "#include <cstdint>", true},
    {"platform/include/typelab/types.h", "#include <unistd.h>", false},
    {"demos/tlx/tlx.cpp", "#include <string.h>", true},
    {"demos/tlx/tlx.cpp", "#include <vector>", true},
    {"demos/tlx/tlx.cpp", "#include <unistd.h>", false},
    {"demos/tlx/tlx.cpp", "#include <X11/Xlib.h>", false},
    {"typeroll/typeroll.cpp", "#include FT_FREETYPE_H", false},
    {"shell/toolkit.cpp", "#include <fontconfig/fontconfig.h>", false},
    // Out of the folder, past the include roots.
    {"demos/tlx/tlx.cpp", "#include \"../../platform/gpi/ps.h\"", false},
    {"platform/font/face.cpp", "#include \"../gpi/ps.h\"", false},
};

TEST(Layers, EachPlantedIncludePassesOrFailsAsItShould) {
  const fs::path root = fs::temp_directory_path() / ("typelab-layers-" + std::to_string(getpid()));
  for (const Planted& p : kPlanted) {
    fs::remove_all(root);
    fs::create_directories((root / p.file).parent_path());
    std::ofstream(root / p.file) << p.text << "\n";
    std::vector<std::string> bad = violations(root, places());
    if (p.allowed) {
      EXPECT_TRUE(bad.empty()) << p.file << ": " << p.text << " is refused: " << bad[0];
    } else {
      ASSERT_EQ(bad.size(), 1u) << p.file << ": " << p.text << " passes";
      EXPECT_EQ(bad[0].rfind(std::string(p.file) + ":1: includes ", 0), 0u) << bad[0];
    }
  }
  fs::remove_all(root);
}

}  // namespace
