/*
 * Reads the installed fonts from fc-list and builds from them font sets of a chosen size. Both go
 * through run() on an external command and throw when it fails, so a caller never measures against
 * a partial list. The sorted list feeds the generated set, which keeps just the distinct file
 * paths.
 */
#include "faces.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace bench_launch {

// Drops the style only when it equals one of these words exactly: "Book" gives the family alone,
// "Book Italic" is appended whole.
std::string InstalledFace::name() const {
  static const char* const regular[] = {"Regular", "Book", "Roman", "Normal", "Plain"};
  for (const char* r : regular)
    if (style == r) return family;
  return style.empty() ? family : family + " " + style;
}

std::vector<InstalledFace> installed_faces(const fs::path& work) {
  // One line per face, fields split by tabs, with just the first family and style name of each.
  Command c{"fc-list", {"fc-list", "--format=%{file}\t%{family[0]}\t%{style[0]}\n"}, {}, {}, {}};
  c.stdout_path = (work / "fc-list.txt").string();
  if (!run(c, work / "fc-list.log").ok) throw std::runtime_error("fc-list failed");
  std::vector<InstalledFace> faces;
  std::ifstream in(c.stdout_path);
  for (std::string line; std::getline(in, line);) {
    InstalledFace f;
    std::istringstream fields(line);
    // File and family are required; a face without a style is still kept, with the style empty.
    if (std::getline(fields, f.file, '\t') && std::getline(fields, f.family, '\t')) {
      std::getline(fields, f.style);
      faces.push_back(f);
    }
  }
  // Equal names fall back to the file path, so the order does not depend on fc-list's own.
  std::sort(faces.begin(), faces.end(), [](const InstalledFace& a, const InstalledFace& b) {
    int order = strcasecmp(a.name().c_str(), b.name().c_str());
    return order != 0 ? order < 0 : a.file < b.file;
  });
  return faces;
}

GeneratedFaces::GeneratedFaces(const fs::path& under, int n, const std::vector<InstalledFace>& installed) : n_(n) {
  // The set drops repeats, as a font collection is reported once per face.
  std::set<std::string> files;
  for (const InstalledFace& f : installed) files.insert(f.file);
  if (files.empty()) throw std::runtime_error("no installed fonts to link to");
  fs::path root = under / ("faces-" + std::to_string(n));
  fs::create_directories(root / "fonts");
  auto it = files.begin();
  for (int i = 0; i < n; ++i, ++it) {
    // Wraps round: with 3 files and n = 5, the links point to files 1, 2, 3, 1, 2.
    if (it == files.end()) it = files.begin();
    char stem[32];
    (void)std::snprintf(stem, sizeof stem, "f%05d", i);
    // create_symlink throws if the link exists, so each set needs a directory without earlier
    // links.
    fs::create_symlink(*it, root / "fonts" / (stem + fs::path(*it).extension().string()));
  }
  conf_ = (root / "fonts.conf").string();
  std::ofstream(conf_) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                       << "  <dir>" << (root / "fonts").string() << "</dir>\n"
                       << "  <cachedir>" << (root / "cache").string() << "</cachedir>\n"
                       << "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n</fontconfig>\n";
  Command cache{"fc-cache", {"fc-cache"}, {{"FONTCONFIG_FILE", conf_}}, {}, {}};
  if (!run(cache, root / "fc-cache.log").ok) throw std::runtime_error("fc-cache failed for " + conf_);
}

}  // namespace bench_launch
