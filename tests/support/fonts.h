// Private font configurations: a fontconfig configuration of our own whose
// font directory the caller fills, for this process and for the programs it
// starts. Also the installed font files the tests and benchmarks use.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/env.h"
#include "support/temp_dir.h"

namespace testing_support {

inline const std::string kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kSerif = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
inline const std::string kMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline const std::string kDingbats = "/usr/share/fonts/opentype/urw-base35/D050000L.otf";  // a symbol face

// An 8-pel bitmap face of one glyph, "Tiny Bitmap", in BDF, the plain-text
// bitmap format.
extern const char kBitmapFont[];

// A font collection (.ttc) of these TrueType or OpenType files' faces, in
// order; a table of the same bytes in several of them is stored once, as
// collections share their tables.
std::string collection_of(const std::vector<std::string>& files);

// The configuration lists two font directories: one to fill and one that
// does not exist yet (as most users' ~/.fonts). Making it touches nothing
// of this process; env() puts it in force for a program started with it.
class FontConfig {
 public:
  FontConfig();
  FontConfig(const FontConfig&) = delete;
  FontConfig& operator=(const FontConfig&) = delete;

  // A link named `name` to an installed font file.
  void link(const std::string& target, const std::string& name);
  void copy(const std::string& source, const std::string& name);
  // Writes a file; over an existing one, in place, so that the directory
  // itself does not change.
  void write(const std::string& name, const std::string& content);
  void remove(const std::string& name);
  // Makes the directory that did not exist, with a link to a font in it.
  void link_in_new_directory(const std::string& target, const std::string& name);

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  const std::string& file() const { return conf_; }
  Env env() const { return {{"FONTCONFIG_FILE", conf_}}; }

 private:
  TempDir tmp_;
  std::string dir_, absent_, conf_;
};

// A FontConfig in force for this process while it lives (the font catalog
// is reloaded); the configuration before it comes back when it goes.
class PrivateFonts : public FontConfig {
 public:
  PrivateFonts();
  ~PrivateFonts();

 private:
  ScopedEnv env_;
};

}  // namespace testing_support
