/*
 * Supplies fonts to tests: a bitmap face as text, a collection assembled in memory from font
 * files, and a private fontconfig setup on disk. The collection builder reads the tables of the
 * source files, works out where everything will lie, and then writes it in that same order. The
 * private setup writes its configuration file first; putting it in force means setting the
 * environment variable and then reloading the font catalog, in that order both on entry and on
 * exit.
 */
#include "support/fonts.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>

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

namespace {

uint32_t get32(const std::string& s, size_t at) {
  // Reading past the end gives 0 instead of failing, so a file that could not be opened counts as
  // a font with no tables.
  if (at + 4 > s.size()) return 0;
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint8_t(s[at + 3]);
}
uint16_t get16(const std::string& s, size_t at) {
  return at + 2 > s.size() ? 0 : uint16_t(uint8_t(s[at]) << 8 | uint8_t(s[at + 1]));
}
void put32(std::string* s, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) s->push_back(char(v >> shift));
}
void put16(std::string* s, uint16_t v) {
  s->push_back(char(v >> 8));
  s->push_back(char(v));
}

}  // namespace

std::string collection_of(const std::vector<std::string>& files) {
  struct Table {
    uint32_t tag, checksum;
    size_t data;  // index in `tables`
  };
  std::vector<std::string> tables;
  std::vector<std::pair<uint32_t, std::vector<Table>>> fonts;  // sfnt version, directory
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string f{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<Table> dir;
    for (uint16_t i = 0, n = get16(f, 4); i < n; ++i) {
      // The directory starts after the 12-byte header, with 16 bytes to a record: tag, checksum,
      // offset, length. Record 2 is at byte 44.
      size_t rec = 12 + 16 * size_t(i);
      // The offset is clamped to the file size because substr throws beyond it; a length that runs
      // too far is cut by substr itself.
      std::string bytes = f.substr(std::min<size_t>(get32(f, rec + 8), f.size()), get32(f, rec + 12));
      // Tables are matched by content, not by tag, and a directory entry keeps the index, so equal
      // tables of several fonts lead to one stored copy.
      size_t at = size_t(std::find(tables.begin(), tables.end(), bytes) - tables.begin());
      if (at == tables.size()) tables.push_back(bytes);
      dir.push_back({get32(f, rec), get32(f, rec + 4), at});
    }
    fonts.emplace_back(get32(f, 0), dir);
  }
  // Header, directories, then the tables, each on a four-byte boundary.
  size_t at = 12 + 4 * fonts.size();
  std::vector<size_t> dir_at;
  for (const auto& font : fonts) {
    dir_at.push_back(at);
    // Two fonts of ten tables have their directories at 20 and 192, and the first table at 364.
    at += 12 + 16 * font.second.size();
  }
  std::vector<size_t> table_at;
  for (const std::string& t : tables) {
    table_at.push_back(at);
    // Rounds up to a multiple of four: a table of 5 bytes takes 8. The padding written at the end
    // must match this, or the offsets go wrong.
    at += (t.size() + 3) & ~size_t(3);
  }
  std::string out = "ttcf";
  put32(&out, 0x00010000);
  put32(&out, uint32_t(fonts.size()));
  for (size_t d : dir_at) put32(&out, uint32_t(d));
  for (const auto& [version, dir] : fonts) {
    put32(&out, version);
    // Finds the largest power of two not above n, for the binary search fields of the header. For
    // n = 10, pow is 8 and log is 3, so the fields are 128, 3 and 32.
    uint16_t n = uint16_t(dir.size()), pow = 1, log = 0;
    while (pow * 2 <= n) pow *= 2, ++log;
    put16(&out, n);
    put16(&out, uint16_t(pow * 16));
    put16(&out, log);
    put16(&out, uint16_t(n * 16 - pow * 16));
    for (const Table& t : dir) {
      put32(&out, t.tag);
      put32(&out, t.checksum);
      put32(&out, uint32_t(table_at[t.data]));
      // The length is that of the table without its padding.
      put32(&out, uint32_t(tables[t.data].size()));
    }
  }
  for (const std::string& t : tables) {
    out += t;
    out.resize((out.size() + 3) & ~size_t(3), '\0');
  }
  return out;
}

// The second directory is named in the configuration but not created here.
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

// The base class is complete before env_ is set, so the configuration file exists by the time the
// catalog reloads.
PrivateFonts::PrivateFonts() : env_("FONTCONFIG_FILE", file()) { tl::font::Catalog::get().reload(); }

PrivateFonts::~PrivateFonts() {
  // Restored by hand because env_'s own destructor runs after this body, too late for the reload.
  env_.restore();
  tl::font::Catalog::get().reload();
}

}  // namespace testing_support
