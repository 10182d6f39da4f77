// The font catalog over fontconfig: every face it reports, with the face
// name in "Family Style" form, and the matching of a requested face name to
// an installed face (directly, or through the metric-compatible substitutes
// that fontconfig binds to a name).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace pm::font {

struct FaceInfo {
  std::string file;
  int index = 0;
  std::string family;
  std::string style;
  std::string name;  // "Family Style", style left out when regular; at most 31 characters
  bool outline = true;
  bool symbol = false;  // no character beyond U+00FF: drawn through code page 65400
};

// "Family Style" with regular-like styles dropped, cut to 31 characters.
std::string face_name(const std::string& family, const std::string& style);

// Code page reported for a face and needed to realise it.
constexpr uint16_t kCodePageText = 850;
constexpr uint16_t kCodePageSymbol = 65400;

class Catalog {
 public:
  static Catalog& get();

  // Brings fontconfig up to date; returns true when the installed fonts
  // changed since the previous check (the catalog is then rebuilt).
  bool refresh();
  // Counts rebuilds; anything cached from the catalog keys on it.
  uint64_t generation() const { return generation_; }

  // Every face, ordered by name, then file, then index.
  const std::vector<FaceInfo>& faces();

  struct Match {
    bool found = false;  // false: the face is the default outline face
    FaceInfo face;
  };
  // Realises a requested face name for a code page. registry, when
  // non-zero, is a position in faces() plus one that picks among faces of
  // the same name.
  Match match(const std::string& name, uint16_t code_page, uint16_t registry);
  const FaceInfo& default_face();

 private:
  Catalog() = default;
  void build();
  Match match_fontconfig(const std::string& name, uint16_t code_page);
  const FaceInfo* lookup_file(const std::string& file, int index) const;
  bool built_ = false;
  uint64_t generation_ = 0;
  std::vector<FaceInfo> faces_;
  std::unordered_multimap<std::string, size_t> by_name_;  // lower-case name -> position
  std::unordered_map<std::string, size_t> by_file_;       // "file\nindex" -> position
  std::unordered_map<std::string, Match> match_cache_;
  bool have_default_ = false;
  FaceInfo default_;
};

}  // namespace pm::font
