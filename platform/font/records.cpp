#include "font/records.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/files.h"
#include "core/hash.h"
#include "core/settings.h"

namespace tl::font {
namespace {

// Bumped whenever the record's fields, their meaning or the checksum
// change. The FreeType version is part of the header too: metrics are what
// it reads.
constexpr int kVersion = 4;

// The largest cache file read: some hundred thousand faces.
constexpr off_t kMaxFile = off_t(64) << 20;

std::string header() {
  return "typelab-face-records " + std::to_string(kVersion) + " freetype " + std::to_string(FREETYPE_MAJOR) + "." +
         std::to_string(FREETYPE_MINOR) + "." + std::to_string(FREETYPE_PATCH) + "\n";
}

std::string key(const std::string& file, int index) { return file + "\n" + std::to_string(index); }

// The metrics in the order they are written.
constexpr size_t kFields = 16;
std::array<long long, kFields> fields(const FaceMetrics& m) {
  return {m.em,
          m.ascender,
          m.descender,
          m.x_height,
          m.line_gap,
          m.avg_width,
          m.max_advance,
          m.weight_class,
          m.width_class,
          m.underline_size,
          m.underline_pos,
          m.strikeout_size,
          m.strikeout_pos,
          m.bbox_ymin,
          m.bbox_ymax,
          (m.italic ? 1 : 0) | (m.symbol_encoding ? 2 : 0)};
}
// Whether every value is one a face can have: an em of 1 to 65535 units,
// positive extents, classes within their tables' ranges, and lengths within
// a few ems, so that scaling and negating them stays in range.
bool in_range(const std::array<long long, kFields>& v) {
  const long long em = v[0];
  if (em < 1 || em > 65535) return false;
  const long long bound = 64LL * 65536;
  for (size_t i = 1; i < kFields - 1; ++i)
    if (v[i] < -bound || v[i] > bound) return false;
  if (v[7] < 0 || v[7] > 65535 || v[8] < 0 || v[8] > 65535) return false;  // weight and width classes
  return v[kFields - 1] >= 0 && v[kFields - 1] <= 3;                       // flags: italic 1, symbol encoding 2
}

FaceMetrics from_fields(const std::array<long long, kFields>& v) {
  FaceMetrics m;
  int* out[] = {&m.em,
                &m.ascender,
                &m.descender,
                &m.x_height,
                &m.line_gap,
                &m.avg_width,
                &m.max_advance,
                &m.weight_class,
                &m.width_class,
                &m.underline_size,
                &m.underline_pos,
                &m.strikeout_size,
                &m.strikeout_pos,
                &m.bbox_ymin,
                &m.bbox_ymax};
  for (size_t i = 0; i < kFields - 1; ++i) *out[i] = int(v[i]);
  m.italic = (v[kFields - 1] & 1) != 0;
  m.symbol_encoding = (v[kFields - 1] & 2) != 0;
  return m;
}

// Reads tab-separated fields of one line, in place.
class Fields {
 public:
  Fields(std::string_view s, size_t at, size_t end) : s_(s), at_(at), end_(end) {}
  bool text(std::string_view* out) {
    if (at_ > end_) return false;
    // Fields are short: a plain scan beats a call to find one tab.
    size_t tab = at_;
    while (tab < end_ && s_[tab] != '\t') ++tab;
    *out = std::string_view(s_.data() + at_, tab - at_);
    at_ = tab + 1;
    return true;
  }
  bool text(std::string* out) {
    std::string_view t;
    if (!text(&t)) return false;
    *out = t;
    return true;
  }
  // A decimal number of at most 18 digits, with an optional minus sign,
  // filling the whole field (what save() writes; anything else makes the
  // file unreadable).
  bool number(long long* out) {
    std::string_view t;
    if (!text(&t)) return false;
    const bool minus = !t.empty() && t[0] == '-';
    if (minus) t.remove_prefix(1);
    if (t.empty() || t.size() > 18) return false;
    long long v = 0;
    for (char c : t) {
      if (c < '0' || c > '9') return false;
      v = v * 10 + (c - '0');
    }
    *out = minus ? -v : v;
    return true;
  }
  bool done() const { return at_ > end_; }

 private:
  std::string_view s_;
  size_t at_, end_;
};

// The cache file, if it is a regular file of a sane size, with its stamp.
bool read_cache(const std::string& path, std::string* out, Stamp* stamp) {
  struct stat st;
  if (read_whole_file(path, kMaxFile, out, &st) != 0) return false;
  *stamp = {st.st_size, st.st_mtim};
  return true;
}

}  // namespace

std::string records_header() { return header(); }

std::string records_end(std::string_view before, size_t count) {
  char sum[17];
  (void)std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(fnv1a(before)));
  return "end\t" + std::to_string(count) + "\t" + sum + "\n";
}

Stamp stamp_of(const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0) return {};
  return {st.st_size, st.st_mtim};
}

std::string FaceRecords::path_for(const std::vector<std::string>& dirs) {
  if (!settings().font_cache) return {};
  std::string dir;
  if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
    dir = xdg;
  else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
    dir = std::string(home) + "/.cache";
  else
    return {};
  std::string all;
  for (const std::string& d : dirs) all += d + "\n";
  char hex[17];
  (void)std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(all)));
  return dir + "/typelab/faces-" + hex;
}

FaceRecords::FaceRecords(std::string path) : path_(std::move(path)) {}

// The whole or nothing: a header of this version, records, and an end line
// with their count and the checksum of all that precedes it.
bool parse_records(std::string_view s, RecordMap* out) {
  out->clear();
  const std::string head = header();
  if (s.size() < head.size() || s.compare(0, head.size(), head) != 0 || s.back() != '\n') return false;
  size_t last = s.rfind('\n', s.size() - 2);
  if (last == std::string::npos || last + 1 < head.size()) return false;
  Fields end(s, last + 1, s.size() - 1);
  std::string word, sum;
  long long count = 0;
  if (!end.text(&word) || word != "end" || !end.number(&count) || !end.text(&sum) || !end.done()) return false;
  char hex[17];
  (void)std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(fnv1a(s.substr(0, last + 1))));
  if (sum != hex || count < 0 || count > (1LL << 24)) return false;

  RecordMap read;
  read.reserve(size_t(count));
  for (size_t at = head.size(); at < last + 1;) {
    size_t nl = s.find('\n', at);
    Fields f(s, at, nl);
    at = nl + 1;
    std::string_view file;
    long long index, size, sec, nsec, ok;
    if (!f.text(&file) || !f.number(&index) || !f.number(&size) || !f.number(&sec) || !f.number(&nsec) ||
        !f.number(&ok))
      return false;
    if (file.empty() || file[0] != '/' || index < 0 || index > 0x7FFFFFFF || size < 0 || nsec < 0 || nsec > 999999999 ||
        (ok != 0 && ok != 1))
      return false;
    FaceRecord r;
    r.stamp.size = off_t(size);
    r.stamp.mtime.tv_sec = time_t(sec);
    r.stamp.mtime.tv_nsec = long(nsec);
    if (ok) {
      std::array<long long, kFields> v;
      for (long long& x : v)
        if (!f.number(&x)) return false;
      if (!in_range(v)) return false;
      r.metrics = from_fields(v);
    }
    if (!f.done()) return false;
    read[key(std::string(file), int(index))] = r;
  }
  if (read.size() != size_t(count)) return false;
  *out = std::move(read);
  return true;
}

void FaceRecords::load() {
  loaded_ = true;
  if (path_.empty()) return;
  std::string s;
  RecordMap read;
  if (!read_cache(path_, &s, &file_stamp_)) return;
  if (!parse_records(s, &read)) {
    dirty_ = true;  // written anew
    return;
  }
  // Records put before the file was read are newer than its own.
  for (auto& [k, r] : records_) read[k] = r;
  records_ = std::move(read);
}

const FaceRecord* FaceRecords::find(const std::string& file, int index, const Stamp& stamp) {
  if (!loaded_) load();
  auto it = records_.find(key(file, index));
  return it != records_.end() && it->second.stamp == stamp ? &it->second : nullptr;
}

const FaceRecord* FaceRecords::find_any(const std::string& file, int index) {
  if (!loaded_) load();
  auto it = records_.find(key(file, index));
  return it != records_.end() ? &it->second : nullptr;
}

void FaceRecords::put(const std::string& file, int index, const FaceRecord& record) {
  records_[key(file, index)] = record;
  dirty_ = true;
}

bool FaceRecords::save(const std::function<bool(const std::string&)>& keep) {
  if (!loaded_) load();
  if (path_.empty() || !dirty_) return true;
  // What another process wrote since the file was read is taken in: a
  // record of ours wins over its.
  {
    std::string s;
    Stamp now;
    RecordMap theirs;
    if (read_cache(path_, &s, &now) && !(now == file_stamp_) && parse_records(s, &theirs))
      for (auto& [k, r] : theirs) records_.emplace(k, r);
  }
  std::ostringstream out;
  out << header();
  size_t count = 0;
  std::unordered_map<std::string, Stamp> now;  // one stat per file
  std::vector<const std::pair<const std::string, FaceRecord>*> order;
  for (const auto& rec : records_)
    if (keep(rec.first)) order.push_back(&rec);
  std::sort(order.begin(), order.end(), [](auto* a, auto* b) { return a->first < b->first; });
  for (const auto* rec : order) {
    const std::string& k = rec->first;
    const FaceRecord& r = rec->second;
    size_t nl = k.rfind('\n');
    std::string file = k.substr(0, nl);
    // A name the format cannot hold is not kept.
    if (file.find_first_of("\t\n") != std::string::npos) continue;
    auto it = now.find(file);
    if (it == now.end()) it = now.emplace(file, stamp_of(file)).first;
    if (!(it->second == r.stamp)) continue;
    out << file << '\t' << k.substr(nl + 1) << '\t' << r.stamp.size << '\t' << r.stamp.mtime.tv_sec << '\t'
        << r.stamp.mtime.tv_nsec << '\t' << (r.metrics ? 1 : 0);
    if (r.metrics)
      for (long long v : fields(*r.metrics)) out << '\t' << v;
    out << '\n';
    ++count;
  }
  std::string body = out.str();
  body += records_end(body, count);

  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(fs::path(path_).parent_path(), ec);
  ReplaceFile file(path_, 0600);  // private, as mkstemp makes it
  if (!file.write(body) || !file.commit()) return false;
  // The one file of every configuration that earlier versions kept beside
  // these is read by nothing now.
  if (const fs::path legacy = fs::path(path_).parent_path() / "faces"; legacy != fs::path(path_))
    fs::remove(legacy, ec);
  file_stamp_ = stamp_of(path_);
  dirty_ = false;
  return true;
}

}  // namespace tl::font
