// Lists how the catalog names the faces of the fontconfig configuration in
// force: how many faces, how many names, and the names that stand for more
// than one family and style (printed one a line, with those faces). Exit
// status 1 when there is any.
#include <cstdio>
#include <map>
#include <set>
#include <string>

#include "font/catalog.h"

int main() {
  std::map<std::string, std::set<std::string>> identities;  // lower-case name -> "family / style"
  size_t faces = 0, longest = 0;
  for (const tl::font::FaceRef& f : tl::font::Catalog::get().faces()) {
    if (!f->outline) continue;
    ++faces;
    longest = std::max(longest, f->name.size());
    std::string key;
    for (char c : f->name) key += char(std::tolower(static_cast<unsigned char>(c)));
    std::string family = f->family, style = f->style;
    for (std::string* s : {&family, &style})
      for (char& c : *s) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (style == "regular" || style == "book" || style == "roman" || style == "normal" || style == "plain") style = "";
    identities[key].insert(family + " / " + style);
  }
  size_t shared = 0;
  for (const auto& [name, ids] : identities)
    if (ids.size() > 1) {
      ++shared;
      std::printf("shared: %s:", name.c_str());
      for (const std::string& id : ids) std::printf(" [%s]", id.c_str());
      std::printf("\n");
    }
  std::printf("%zu outline faces, %zu names (longest %zu bytes), %zu names shared by different faces\n", faces,
              identities.size(), longest, shared);
  return shared ? 1 : 0;
}
