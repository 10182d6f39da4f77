// The layers of the platform library depend downward only: every quoted #include under platform/ is
// held to the arrows below, so an include against them fails here.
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
// public header (platform/...). The window code sees one file of gpi: the space
// tables, not the space.
const std::map<std::string, std::set<std::string>> kArrows = {
    {"api", {"win", "gpi", "font", "trace"}},
    {"win", {"gpi", "display", "core"}},
    {"gpi", {"font", "stroke", "core"}},
    {"font", {"core"}},
    {"stroke", {"core"}},
    {"display", {"core"}},
    {"trace", {"core"}},
    {"core", {}},
    {"include", {}},
};
const std::map<std::string, std::string> kOnlyFile = {{"win gpi", "gpi/spaces.h"}};

std::string top(const std::string& path) { return path.substr(0, path.find('/')); }

// The header of a line `#include "header"` (blanks allowed around the #),
// or "" for any other line.
std::string quoted_include(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  at = line.find_first_not_of(" \t", at + 7);
  if (at == std::string::npos || line[at] != '"') return "";
  size_t end = line.find('"', at + 1);
  return end == std::string::npos ? "" : line.substr(at + 1, end - at - 1);
}

// One line per include against the arrows: "file:line: includes header".
std::vector<std::string> violations(const fs::path& root) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
    const std::string file = fs::relative(entry.path(), root).generic_string();
    const std::string from = top(file);
    std::ifstream in(entry.path());
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      ++n;
      const std::string header = quoted_include(line);
      if (header.empty()) continue;
      const std::string to = top(header);
      bool ok;
      if (to == "typelab") {
        ok = true;  // the public header, for every layer
      } else if (from == "include") {
        ok = false;  // the public header shows nothing of the engine
      } else if (to == from) {
        ok = true;
      } else {
        auto arrows = kArrows.find(from);
        ok = arrows != kArrows.end() && arrows->second.count(to);
        auto only = kOnlyFile.find(from + " " + to);
        if (ok && only != kOnlyFile.end()) ok = header == only->second;
      }
      if (!ok) out.push_back(file + ":" + std::to_string(n) + ": includes " + header);
    }
  }
  return out;
}

TEST(Layers, EveryIncludeUnderThePlatformFollowsTheArrows) {
  const fs::path platform = fs::path(TYPELAB_SOURCE_DIR) / "platform";
  ASSERT_TRUE(fs::is_directory(platform / "core")) << platform;
  std::vector<std::string> bad = violations(platform);
  std::string list;
  for (const std::string& b : bad) list += "\n  " + b;
  EXPECT_TRUE(bad.empty()) << "includes against the layers:" << list;
}

TEST(Layers, IncludesAgainstTheArrowsAreFound) {
  const fs::path root = fs::temp_directory_path() / ("typelab-layers-" + std::to_string(getpid()));
  fs::remove_all(root);
  auto write = [&](const std::string& file, const std::string& text) {
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << text;
  };
  write("win/window.cpp",
        "#include \"win/window.h\"\n#include \"gpi/spaces.h\"\n#include \"core/runtime.h\"\n"
        "#include <cairo.h>\n#include \"gpi/ps.h\"\n  # include \"font/face.h\"\n");
  write("font/face.h", "#include \"typelab/typelab.h\"\n// #include \"gpi/ps.h\" (a comment)\n#include \"gpi/ps.h\"\n");
  write("core/runtime.h", "#include \"trace/trace.h\"\n");
  write("include/typelab/typelab.h", "#include \"typelab/graphics.h\"\n#include \"core/geometry.h\"\n");
  write("newlayer/x.cpp", "#include \"core/owner.h\"\n");
  write("api/fonts.cpp", "#include \"display/driver.h\"\n#include \"font/catalog.h\"\n");
  std::vector<std::string> bad = violations(root);
  fs::remove_all(root);
  std::set<std::string> found(bad.begin(), bad.end());
  const std::set<std::string> want = {
      "win/window.cpp:5: includes gpi/ps.h",                    // past the space tables
      "win/window.cpp:6: includes font/face.h",                 // skips a layer
      "font/face.h:3: includes gpi/ps.h",                       // upward
      "core/runtime.h:1: includes trace/trace.h",               // core sees nothing above it
      "include/typelab/typelab.h:2: includes core/geometry.h",  // the public header shows no engine
      "newlayer/x.cpp:1: includes core/owner.h",                // a folder without arrows
      "api/fonts.cpp:1: includes display/driver.h",             // api reaches drivers only through win
  };
  EXPECT_EQ(found, want);
}

}  // namespace
