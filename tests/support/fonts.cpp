#include "support/fonts.h"

#include <filesystem>
#include <fstream>

#include "font/catalog.h"

namespace fs = std::filesystem;

namespace testing_support {

const char kBitmapFont[] = R"(STARTFONT 2.1
FONT -misc-tiny-medium-r-normal--8-80-75-75-c-80-iso10646-1
SIZE 8 75 75
FONTBOUNDINGBOX 8 8 0 -1
STARTPROPERTIES 3
FAMILY_NAME "Tiny Bitmap"
FONT_ASCENT 7
FONT_DESCENT 1
ENDPROPERTIES
CHARS 1
STARTCHAR A
ENCODING 65
SWIDTH 500 0
DWIDTH 8 0
BBX 8 8 0 -1
BITMAP
18
24
42
7E
42
42
42
00
ENDCHAR
ENDFONT
)";

FontConfig::FontConfig() : dir_(tmp_.file("fonts")), absent_(tmp_.file("later")), conf_(tmp_.file("fonts.conf")) {
  fs::create_directories(dir_);
  std::ofstream(conf_) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n"
                       << "  <dir>" << dir_ << "</dir>\n  <dir>" << absent_ << "</dir>\n"
                       << "  <cachedir>" << tmp_.path() << "/cache</cachedir>\n"
                       << "</fontconfig>\n";
}

void FontConfig::link(const std::string& target, const std::string& name) { fs::create_symlink(target, path(name)); }

void FontConfig::copy(const std::string& source, const std::string& name) { fs::copy_file(source, path(name)); }

void FontConfig::write(const std::string& name, const std::string& content) {
  std::ofstream(path(name), std::ios::trunc) << content;
}

void FontConfig::remove(const std::string& name) { fs::remove(path(name)); }

void FontConfig::link_in_new_directory(const std::string& target, const std::string& name) {
  fs::create_directories(absent_);
  fs::create_symlink(target, absent_ + "/" + name);
}

PrivateFonts::PrivateFonts() : env_("FONTCONFIG_FILE", file()) { tl::font::Catalog::get().reload(); }

PrivateFonts::~PrivateFonts() {
  env_.restore();
  tl::font::Catalog::get().reload();
}

}  // namespace testing_support
