// Who may include what. Every #include in the library, the shell and the
// programs, quoted or in angle brackets, is held to these rules, so an
// include against them fails here:
//   - inside platform/ the folders depend downward only, as kArrows says;
//   - each system library is included only in its own folders (kLibraries);
//   - a program includes the shell, the toolkit, the public header, headers
//     of its own folder and the C and C++ standard library, nothing else;
//   - the shell includes the public header, its own headers and the
//     standard library.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Which folders each folder of platform/ may include, besides itself and the
// public header (typelab/...). The window code sees one file of gpi: the space
// tables, not the space.
const std::map<std::string, std::set<std::string>> kArrows = {
    {"api", {"win", "gpi", "font", "trace", "calls", "core"}},
    {"win", {"gpi", "display", "core"}},
    {"gpi", {"font", "stroke", "core"}},
    {"font", {"core"}},
    {"stroke", {"core"}},
    {"display", {"core"}},
    {"trace", {"calls", "core"}},
    {"calls", {}},
    {"core", {}},
    {"include", {}},
};
const std::map<std::string, std::string> kOnlyFile = {{"win gpi", "gpi/spaces.h"}};

// The system libraries, each by the headers that name it, and where under
// platform/ each may be included: a folder ("font/") or one file. cairo is
// the drawing and picture code's (gpi, display), the windows' back buffers
// (win) and the one owner of cairo objects those three share (core).
struct Library {
  std::string name;
  std::vector<std::string> prefixes;  // a header starting with one of these is the library's
  std::set<std::string> places;
};
const std::vector<Library> kLibraries = {
    {"X11", {"X11/"}, {"display/x11.cpp"}},
    {"fontconfig", {"fontconfig/"}, {"font/"}},
    {"FreeType", {"ft2build.h", "freetype/", "FT_"}, {"font/"}},
    {"HarfBuzz", {"hb.h", "hb-", "harfbuzz/"}, {"font/"}},
    {"GEOS", {"geos_c.h", "geos/", "geos.h"}, {"stroke/"}},
    {"cairo", {"cairo.h", "cairo-", "cairo/"}, {"gpi/", "display/", "win/", "core/cairo_ptr.h"}},
    {"libpng", {"png.h", "pngconf.h"}, {"display/"}},
};

// The C standard library's headers; the C++ library's are those below.
const std::set<std::string> kCHeaders = {
    "assert.h",  "complex.h", "ctype.h",  "errno.h",  "fenv.h",   "float.h",       "inttypes.h", "iso646.h",
    "limits.h",  "locale.h",  "math.h",   "setjmp.h", "signal.h", "stdalign.h",    "stdarg.h",   "stdatomic.h",
    "stdbool.h", "stddef.h",  "stdint.h", "stdio.h",  "stdlib.h", "stdnoreturn.h", "string.h",   "tgmath.h",
    "threads.h", "time.h",    "uchar.h",  "wchar.h",  "wctype.h"};
const std::set<std::string> kCxxHeaders = {"algorithm",
                                           "any",
                                           "array",
                                           "atomic",
                                           "barrier",
                                           "bit",
                                           "bitset",
                                           "cassert",
                                           "cctype",
                                           "cerrno",
                                           "cfenv",
                                           "cfloat",
                                           "charconv",
                                           "chrono",
                                           "cinttypes",
                                           "climits",
                                           "clocale",
                                           "cmath",
                                           "compare",
                                           "complex",
                                           "concepts",
                                           "condition_variable",
                                           "coroutine",
                                           "csetjmp",
                                           "csignal",
                                           "cstdarg",
                                           "cstddef",
                                           "cstdint",
                                           "cstdio",
                                           "cstdlib",
                                           "cstring",
                                           "ctime",
                                           "cuchar",
                                           "cwchar",
                                           "cwctype",
                                           "deque",
                                           "exception",
                                           "execution",
                                           "filesystem",
                                           "format",
                                           "forward_list",
                                           "fstream",
                                           "functional",
                                           "future",
                                           "initializer_list",
                                           "iomanip",
                                           "ios",
                                           "iosfwd",
                                           "iostream",
                                           "istream",
                                           "iterator",
                                           "latch",
                                           "limits",
                                           "list",
                                           "locale",
                                           "map",
                                           "memory",
                                           "memory_resource",
                                           "mutex",
                                           "new",
                                           "numbers",
                                           "numeric",
                                           "optional",
                                           "ostream",
                                           "queue",
                                           "random",
                                           "ranges",
                                           "ratio",
                                           "regex",
                                           "scoped_allocator",
                                           "semaphore",
                                           "set",
                                           "shared_mutex",
                                           "source_location",
                                           "span",
                                           "sstream",
                                           "stack",
                                           "stdexcept",
                                           "stop_token",
                                           "streambuf",
                                           "string",
                                           "string_view",
                                           "syncstream",
                                           "system_error",
                                           "thread",
                                           "tuple",
                                           "type_traits",
                                           "typeindex",
                                           "typeinfo",
                                           "unordered_map",
                                           "unordered_set",
                                           "utility",
                                           "valarray",
                                           "variant",
                                           "vector",
                                           "version"};
// The operating system's (POSIX and Linux) headers the library may use
// anywhere but in the public header.
const std::set<std::string> kSystemHeaders = {"unistd.h",  "fcntl.h",  "poll.h",  "sched.h",
                                              "pthread.h", "dirent.h", "spawn.h", "malloc.h"};

bool is_standard(const std::string& h) { return kCHeaders.count(h) || kCxxHeaders.count(h); }
bool is_os(const std::string& h) { return kSystemHeaders.count(h) || h.rfind("sys/", 0) == 0; }

// The library a system header belongs to, or nullptr.
const Library* library_of(const std::string& h) {
  for (const Library& lib : kLibraries)
    for (const std::string& p : lib.prefixes)
      if (h.rfind(p, 0) == 0) return &lib;
  return nullptr;
}

std::string top(const std::string& path) {
  size_t slash = path.find('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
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

// Why `file` (relative to platform/) may not include `name` (the header
// without its quotes or brackets), or "" when it may.
std::string platform_rule(const std::string& file, const std::string& name, bool quoted) {
  const std::string from = top(file);
  const std::string to = top(name);
  if (to == "typelab") return from == "include" || quoted ? "" : "the public header in quotes";
  if (kArrows.count(to)) {
    if (from == "include") return "the public header shows nothing of the engine";
    if (to == from) return "";
    auto arrows = kArrows.find(from);
    if (arrows == kArrows.end()) return "a folder without arrows";
    if (!arrows->second.count(to)) return "against the layers";
    auto only = kOnlyFile.find(from + " " + to);
    if (only != kOnlyFile.end() && name != only->second) return "only " + only->second;
    return "";
  }
  if (quoted) return "no header of the library";
  if (is_standard(name)) return "";
  if (from == "include") return "the public header includes the standard library alone";
  if (is_os(name)) return "";
  const Library* lib = library_of(name);
  if (!lib) return "a system header of no known library";
  for (const std::string& place : lib->places)
    if (file == place || (place.back() == '/' && file.rfind(place, 0) == 0)) return "";
  return lib->name + " outside its folders";
}

// Why a program's or the shell's `file` (relative to the root) may not
// include `name`, or "" when it may.
std::string outside_rule(const fs::path& root, const std::string& file, const std::string& name, bool quoted) {
  const bool shell = top(file) == "shell";
  if (!quoted) return is_standard(name) ? "" : "only the standard library in brackets";
  if (name == "typelab/typelab.h") return "";
  if (shell) return top(name) == "shell" ? "" : "the shell includes the public header alone";
  if (name == "shell/shell.h" || name == "shell/toolkit.h") return "";
  // A header of the program's own folder, by its bare name.
  if (name.find('/') == std::string::npos && fs::is_regular_file(root / fs::path(file).parent_path() / name)) return "";
  return "a program includes the shell, the toolkit and the public header alone";
}

// One line per include against the rules: "file:line: includes header (why)",
// file relative to the root of the tree.
std::vector<std::string> violations(const fs::path& root) {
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
        const bool quoted = header[0] == '"';
        const bool bracketed = header[0] == '<';
        const std::string name = quoted || bracketed ? header.substr(1, header.size() - 2) : header;
        std::string why;
        if (std::string(folder) == "platform") {
          why = platform_rule(file.substr(9), name, quoted);
          // A macro include names a system library's header (FT_FREETYPE_H).
          if (!quoted && !bracketed && why.empty() && !library_of(name)) why = "a macro of no known library";
        } else {
          why = quoted || bracketed ? outside_rule(root, file, name, quoted) : "only the standard library in brackets";
        }
        if (!why.empty()) out.push_back(file + ":" + std::to_string(n) + ": includes " + header + " (" + why + ")");
      }
    }
  }
  return out;
}

TEST(Layers, EveryIncludeFollowsTheRules) {
  const fs::path root = TYPELAB_SOURCE_DIR;
  ASSERT_TRUE(fs::is_directory(root / "platform" / "core")) << root;
  std::vector<std::string> bad = violations(root);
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
    // Inside the library: the arrows, quoted or bracketed.
    {"platform/win/window.cpp", "#include \"gpi/spaces.h\"", true},
    {"platform/win/window.cpp", "#include \"gpi/ps.h\"", false},        // past the space tables
    {"platform/win/window.cpp", "  # include \"font/face.h\"", false},  // skips a layer
    {"platform/font/face.cpp", "#include <gpi/ps.h>", false},           // upward, in brackets
    {"platform/font/face.h", "#include \"gpi/ps.h\"", false},           // upward
    {"platform/font/face.h", "// #include \"gpi/ps.h\" (a comment)", true},
    {"platform/core/runtime.h", "#include \"trace/trace.h\"", false},  // core sees nothing above
    {"platform/api/paths.cpp", "#include \"core/geometry.h\"", true},
    {"platform/api/fonts.cpp", "#include \"display/driver.h\"", false},  // drivers through win
    {"platform/newlayer/x.cpp", "#include \"core/owner.h\"", false},     // a folder without arrows
    {"platform/gpi/text.cpp", "#include \"font/face.h\"", true},
    {"platform/font/metrics.cpp", "#include \"font/face.h\"", true},
    // The public header.
    {"platform/include/typelab/typelab.h", "#include \"typelab/graphics.h\"", true},
    {"platform/include/typelab/typelab.h", "#include \"core/geometry.h\"", false},
    {"platform/include/typelab/types.h", "#include <cstdint>", true},
    {"platform/include/typelab/types.h", "#include <unistd.h>", false},
    {"platform/include/typelab/types.h", "#include <cairo.h>", false},
    // System libraries, each in its own folders only.
    {"platform/display/x11.cpp", "#include <X11/Xlib.h>", true},
    {"platform/display/offscreen.cpp", "#include <X11/Xlib.h>", false},
    {"platform/font/face.cpp", "#include <X11/Xlib.h>", false},
    {"platform/font/catalog.cpp", "#include <fontconfig/fontconfig.h>", true},
    {"platform/gpi/ps.cpp", "#include <fontconfig/fontconfig.h>", false},
    {"platform/font/face.cpp", "#include <ft2build.h>", true},
    {"platform/font/face.cpp", "#include FT_FREETYPE_H", true},
    {"platform/gpi/glyphs.cpp", "#include <ft2build.h>", false},
    {"platform/gpi/glyphs.cpp", "#include FT_OUTLINE_H", false},
    {"platform/font/face.cpp", "#include NO_SUCH_LIBRARY_H", false},
    {"platform/font/face.cpp", "#include <hb.h>", true},
    {"platform/display/x11.cpp", "#include <hb-ft.h>", false},
    {"platform/stroke/stroke.cpp", "#include <geos_c.h>", true},
    {"platform/gpi/draw.cpp", "#include <geos_c.h>", false},
    {"platform/gpi/canvas.h", "#include <cairo.h>", true},
    {"platform/display/picture.cpp", "#include <cairo-pdf.h>", true},
    {"platform/win/window.h", "#include <cairo.h>", true},
    {"platform/core/cairo_ptr.h", "#include <cairo.h>", true},
    {"platform/core/geometry.h", "#include <cairo.h>", false},
    {"platform/font/metrics.cpp", "#include <cairo.h>", false},
    {"platform/trace/trace.cpp", "#include <cairo.h>", false},
    {"platform/api/drawing.cpp", "#include <cairo.h>", false},
    {"platform/display/picture.cpp", "#include <png.h>", true},
    {"platform/gpi/ps.cpp", "#include <png.h>", false},
    {"platform/trace/trace.cpp", "#include <unistd.h>", true},
    {"platform/trace/trace.cpp", "#include <sys/stat.h>", true},
    {"platform/trace/trace.cpp", "#include <gtest/gtest.h>", false},  // no library of ours
    {"platform/trace/trace.cpp", "#include \"stdio.h\"", false},      // quotes name our own
    // Programs.
    {"demos/tlx/tlx.cpp", "#include \"shell/shell.h\"", true},
    {"demos/tlx/tlx.cpp", "#include \"shell/toolkit.h\"", true},
    {"demos/tlx/tlx.cpp", "#include \"typelab/typelab.h\"", true},
    {"demos/tlx/tlx.cpp", "#include <string.h>", true},
    {"demos/tlx/tlx.cpp", "#include <vector>", true},
    {"demos/tlx/tlx.cpp", "#include \"tlx.cpp\"", true},   // a file of its own folder
    {"demos/tlx/tlx.cpp", "#include \"other.h\"", false},  // no such file there
    {"demos/tlx/tlx.cpp", "#include \"typelab/graphics.h\"", false},
    {"demos/tlx/tlx.cpp", "#include \"gpi/ps.h\"", false},
    {"demos/tlx/tlx.cpp", "#include \"demos/tly/tly.h\"", false},
    {"demos/tlx/tlx.cpp", "#include <unistd.h>", false},
    {"demos/tlx/tlx.cpp", "#include <cairo.h>", false},
    {"demos/tlx/tlx.cpp", "#include <X11/Xlib.h>", false},
    {"typeroll/typeroll.cpp", "#include \"shell/shell.h\"", true},
    {"typeroll/typeroll.cpp", "#include <ft2build.h>", false},
    {"strokecap/strokecap.cpp", "#include \"font/face.h\"", false},
    {"strokecap/strokecap.cpp", "#include FT_FREETYPE_H", false},
    // The shell.
    {"shell/shell.h", "#include \"typelab/typelab.h\"", true},
    {"shell/shell.cpp", "#include \"shell/shell.h\"", true},
    {"shell/toolkit.cpp", "#include <stdlib.h>", true},
    {"shell/toolkit.cpp", "#include \"gpi/ps.h\"", false},
    {"shell/toolkit.cpp", "#include \"typelab/types.h\"", false},
    {"shell/toolkit.cpp", "#include <fontconfig/fontconfig.h>", false},
};

TEST(Layers, EachPlantedIncludePassesOrFailsAsItShould) {
  const fs::path root = fs::temp_directory_path() / ("typelab-layers-" + std::to_string(getpid()));
  for (const Planted& p : kPlanted) {
    fs::remove_all(root);
    fs::create_directories((root / p.file).parent_path());
    std::ofstream(root / p.file) << p.text << "\n";
    std::vector<std::string> bad = violations(root);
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
