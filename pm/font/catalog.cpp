#include "font/catalog.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <sstream>
#include <utility>

#include "core/owner.h"
#include "core/runtime.h"
#include "pm/pm.h"

namespace pm::font {
namespace {

using PatternPtr = Owned<FcPattern, FcPatternDestroy>;
using FontSetPtr = Owned<FcFontSet, FcFontSetDestroy>;
using ObjectSetPtr = Owned<FcObjectSet, FcObjectSetDestroy>;
using StrListPtr = Owned<FcStrList, FcStrListDone>;

std::string lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string get_string(FcPattern* p, const char* object, int n = 0) {
  FcChar8* v = nullptr;
  if (FcPatternGetString(p, object, n, &v) != FcResultMatch || !v) return {};
  return reinterpret_cast<const char*>(v);
}

bool regular_style(const std::string& style) {
  std::string s = lower(style);
  return s.empty() || s == "regular" || s == "book" || s == "roman" || s == "normal" || s == "plain";
}

// A symbol face is one that cannot write text in the default code page:
// one that lacks the Latin letters, or one whose characters all lie in the
// first 256 code points (a symbol encoding; real text faces carry dashes,
// quotes and the like beyond them).
bool is_symbol(FcPattern* p) {
  FcBool sym = FcFalse;
  if (FcPatternGetBool(p, FC_SYMBOL, 0, &sym) == FcResultMatch && sym) return true;
  FcCharSet* cs = nullptr;
  if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
  for (FcChar32 c : {FcChar32('A'), FcChar32('Z'), FcChar32('a'), FcChar32('e'), FcChar32('z')})
    if (!FcCharSetHasChar(cs, c)) return true;
  FcChar32 map[FC_CHARSET_MAP_SIZE];
  FcChar32 next = 0;
  FcChar32 page = FcCharSetFirstPage(cs, map, &next);
  while (page != FC_CHARSET_DONE) {
    if (page >= 0x100) {
      for (FcChar32 w : map)
        if (w) return false;
    }
    page = FcCharSetNextPage(cs, map, &next);
  }
  return true;
}

FaceInfo info_from(FcPattern* p) {
  FaceInfo f;
  f.file = get_string(p, FC_FILE);
  int idx = 0;
  FcPatternGetInteger(p, FC_INDEX, 0, &idx);
  f.index = idx;
  f.family = get_string(p, FC_FAMILY);
  f.style = get_string(p, FC_STYLE);
  f.name = face_name(f.family, f.style);
  FcBool outline = FcTrue;
  FcPatternGetBool(p, FC_OUTLINE, 0, &outline);
  f.outline = outline == FcTrue;
  f.symbol = is_symbol(p);
  return f;
}

std::string file_key(const std::string& file, int index) { return file + "\n" + std::to_string(index); }

bool style_word(const std::string& w) {
  static const char* words[] = {"regular", "italic", "oblique", "bold", "light", "medium", "thin", "black",
                                "heavy", "book", "roman", "semibold", "demibold", "demi", "extrabold",
                                "ultrabold", "extralight", "ultralight", "condensed", "narrow", "semilight",
                                "normal", "semicondensed", "expanded", "extended"};
  std::string l = lower(w);
  for (const char* s : words)
    if (l == s) return true;
  return false;
}

bool same_style(const std::string& want, const std::string& got) {
  if (want.empty()) return regular_style(got);
  auto norm = [](std::string s) {
    s = lower(s);
    for (const char* from : {"oblique"}) {
      auto at = s.find(from);
      if (at != std::string::npos) s.replace(at, 7, "italic");
    }
    return s;
  };
  return norm(want) == norm(got);
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Case-insensitive order of names, then byte order, so that "DejaVu" and
// "dejavu" sit together and the order is still total.
bool name_before(const std::string& a, const std::string& b) {
  std::string la = lower(a), lb = lower(b);
  return la != lb ? la < lb : a < b;
}

// A name from a FATTRS or query, at most FACESIZE bytes, against a
// catalog name, ignoring case.
bool same_name(const std::string& a, const char* b) {
  size_t n = strnlen(b, FACESIZE);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool file_present(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0;
}

}  // namespace

std::string face_name(const std::string& family, const std::string& style) {
  std::string n = regular_style(style) ? family : family + " " + style;
  if (n.size() > 31) {
    // Cut at a character boundary: fontconfig's names are UTF-8.
    size_t cut = 31;
    while (cut > 0 && (static_cast<unsigned char>(n[cut]) & 0xC0) == 0x80) --cut;
    n.resize(cut);
    while (!n.empty() && n.back() == ' ') n.pop_back();
  }
  return n;
}

Catalog& Catalog::get() { return Runtime::get().use<Catalog>(); }

Catalog::Catalog() : open_faces_(FaceCache::get()) {}

Catalog::Refresh Catalog::refresh() {
  if (!built_) {
    build();
    return Refresh::Unchanged;
  }
  if (FcConfigUptoDate(nullptr) && !dirs_changed()) return Refresh::Unchanged;
  if (!FcInitReinitialize()) return Refresh::Failed;
  rebuild();
  return Refresh::Changed;
}

bool Catalog::reload() {
  if (!FcInitReinitialize()) return false;
  rebuild();
  return true;
}

void Catalog::rebuild() {
  // A file may have been replaced under the same name: faces are opened
  // afresh. Fonts in use keep the face they hold.
  open_faces_.drop();
  build();
}

uint64_t Catalog::generation() {
  faces();
  return generation_;
}

const std::vector<FaceRef>& Catalog::faces() {
  if (!built_) build();
  return faces_;
}

// A directory that did not exist when it was looked at is recorded with a
// zero time: it has changed only once it exists.
bool Catalog::dirs_changed() const {
  for (const auto& [dir, when] : dir_times_) {
    struct stat st;
    timespec now = ::stat(dir.c_str(), &st) == 0 ? st.st_mtim : timespec{};
    if (!same_time(now, when)) return true;
  }
  return false;
}

void Catalog::build() {
  built_ = true;
  ++generation_;
  faces_.clear();
  by_name_.clear();
  by_file_.clear();
  match_cache_.clear();
  default_.reset();

  PatternPtr all(FcPatternCreate());
  ObjectSetPtr os(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_INDEX, FC_OUTLINE, FC_SYMBOL, FC_CHARSET,
                                   static_cast<char*>(nullptr)));
  FontSetPtr set(FcFontList(nullptr, all.get(), os.get()));
  std::vector<FaceInfo> listed;
  if (set) {
    listed.reserve(size_t(set->nfont));
    for (int i = 0; i < set->nfont; ++i) {
      FaceInfo f = info_from(set->fonts[i]);
      if (!f.file.empty() && !f.family.empty()) listed.push_back(std::move(f));
    }
  }

  // Metrics: kept from an earlier build while the file is unchanged, read
  // afresh otherwise. A face FreeType cannot open is left out.
  std::unordered_map<std::string, Probe> probed;
  std::vector<std::pair<std::string, int>> to_read;
  std::vector<std::string> to_read_keys;
  for (const FaceInfo& f : listed) {
    std::string key = file_key(f.file, f.index);
    if (probed.count(key)) continue;
    struct stat st;
    Probe p;
    if (::stat(f.file.c_str(), &st) != 0) {
      probed.emplace(key, p);
      continue;
    }
    p.size = st.st_size;
    p.mtime = st.st_mtim;
    auto old = probed_.find(key);
    if (old != probed_.end() && old->second.size == p.size && same_time(old->second.mtime, p.mtime)) {
      probed.emplace(key, old->second);
      continue;
    }
    probed.emplace(key, p);
    to_read.emplace_back(f.file, f.index);
    to_read_keys.push_back(key);
  }
  std::vector<std::optional<FaceMetrics>> read = probe_all(to_read);
  for (size_t i = 0; i < read.size(); ++i) probed[to_read_keys[i]].metrics = read[i];
  probed_ = std::move(probed);

  std::vector<FaceInfo> kept;
  kept.reserve(listed.size());
  for (FaceInfo& f : listed) {
    const Probe& p = probed_[file_key(f.file, f.index)];
    if (!p.metrics) continue;
    f.metrics = *p.metrics;
    kept.push_back(std::move(f));
  }
  std::sort(kept.begin(), kept.end(), [](const FaceInfo& a, const FaceInfo& b) {
    if (a.name != b.name) return name_before(a.name, b.name);
    if (a.file != b.file) return a.file < b.file;
    return a.index < b.index;
  });
  faces_.reserve(kept.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    kept[i].registry = i < 0xFFFF ? uint16_t(i + 1) : 0;
    by_name_.emplace(lower(kept[i].name), i);
    by_file_.emplace(file_key(kept[i].file, kept[i].index), i);
    faces_.push_back(std::make_shared<const FaceInfo>(std::move(kept[i])));
  }

  dir_times_.clear();
  if (StrListPtr dirs{FcConfigGetFontDirs(nullptr)}) {
    while (FcChar8* d = FcStrListNext(dirs.get())) {
      struct stat st;
      std::string dir = reinterpret_cast<const char*>(d);
      dir_times_.emplace_back(dir, ::stat(dir.c_str(), &st) == 0 ? st.st_mtim : timespec{});
    }
  }
}

std::vector<FaceRef> Catalog::query(const char* name) {
  refresh();
  std::vector<FaceRef> out;
  for (const FaceRef& f : faces())
    if (!name || same_name(f->name, name)) out.push_back(f);
  return out;
}

Catalog::Refresh Catalog::changed_since(uint64_t* seen) {
  if (refresh() == Refresh::Failed) return Refresh::Failed;
  // A first look (0) counts as a change too: nothing was seen before it.
  if (*seen == generation()) return Refresh::Unchanged;
  *seen = generation();
  return Refresh::Changed;
}

FaceRef Catalog::lookup_file(const std::string& file, int index) const {
  auto it = by_file_.find(file_key(file, index));
  return it == by_file_.end() ? nullptr : faces_[it->second];
}

Catalog::Match Catalog::match(const std::string& name, uint16_t code_page, uint16_t registry) {
  faces();
  bool symbol_ok = code_page == kCodePageSymbol;
  auto usable = [&](const FaceInfo& f) { return f.outline && (!f.symbol || symbol_ok); };
  // A registry number names one catalog entry exactly.
  if (registry > 0 && registry <= faces_.size()) {
    const FaceRef& f = faces_[registry - 1];
    if (lower(f->name) == lower(name) && usable(*f) && file_present(f->file)) return {true, f};
  }
  std::string key = lower(name) + "\n" + std::to_string(code_page);
  auto hit = match_cache_.find(key);
  Match m;
  if (hit != match_cache_.end()) {
    m = hit->second;
  } else {
    auto range = by_name_.equal_range(lower(name));
    size_t best = faces_.size();
    for (auto it = range.first; it != range.second; ++it)
      if (usable(*faces_[it->second])) best = std::min(best, it->second);
    m = best < faces_.size() ? Match{true, faces_[best]} : match_fontconfig(name, code_page);
    match_cache_.emplace(key, m);
  }
  // The catalog is brought up to date only when asked; a file removed
  // since is realised like any face that is not installed.
  if (m.found && !file_present(m.face->file)) return {false, default_face()};
  return m;
}

Catalog::Match Catalog::match_fontconfig(const std::string& name, uint16_t code_page) {
  std::vector<std::string> words;
  std::istringstream in(name);
  for (std::string w; in >> w;) words.push_back(w);
  // Try the whole name as a family, then split trailing style words off.
  for (size_t k = 0; k < words.size(); ++k) {
    size_t n = words.size() - k;
    if (k > 0 && !style_word(words[n])) break;
    std::string family, style;
    for (size_t i = 0; i < words.size(); ++i) {
      std::string& part = i < n ? family : style;
      if (!part.empty()) part += " ";
      part += words[i];
    }
    PatternPtr pat(FcPatternCreate());
    FcPatternAddString(pat.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (!style.empty()) FcPatternAddString(pat.get(), FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
    FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern);
    FcDefaultSubstitute(pat.get());
    FcResult res = FcResultNoMatch;
    PatternPtr got(FcFontMatch(nullptr, pat.get(), &res));
    if (!got) continue;
    // The matched family must be the name itself or a face fontconfig binds
    // to it strongly, as it binds metric-compatible faces to the names they
    // stand in for; weakly bound fallbacks do not count.
    std::string got_family = lower(get_string(got.get(), FC_FAMILY));
    bool bound = false;
    FcValue v;
    FcValueBinding binding;
    for (int i = 0; FcPatternGetWithBinding(pat.get(), FC_FAMILY, i, &v, &binding) == FcResultMatch; ++i) {
      if (v.type == FcTypeString && binding != FcValueBindingWeak &&
          lower(reinterpret_cast<const char*>(v.u.s)) == got_family) {
        bound = true;
        break;
      }
    }
    if (!bound || !same_style(style, get_string(got.get(), FC_STYLE))) continue;
    // Only a face of the catalog: one FreeType can open, with its metrics.
    std::string file = get_string(got.get(), FC_FILE);
    int index = 0;
    FcPatternGetInteger(got.get(), FC_INDEX, 0, &index);
    FaceRef f = lookup_file(file, index);
    if (!f || !f->outline || (f->symbol && code_page != kCodePageSymbol)) continue;
    return {true, f};
  }
  return {false, default_face()};
}

FaceRef Catalog::default_face() {
  faces();
  if (default_) return default_;
  PatternPtr pat(FcPatternCreate());
  FcPatternAddString(pat.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
  FcPatternAddBool(pat.get(), FC_OUTLINE, FcTrue);
  FcConfigSubstitute(nullptr, pat.get(), FcMatchPattern);
  FcDefaultSubstitute(pat.get());
  FcResult res = FcResultNoMatch;
  PatternPtr got(FcFontMatch(nullptr, pat.get(), &res));
  if (got) {
    FaceInfo f = info_from(got.get());
    default_ = lookup_file(f.file, f.index);
    if (!default_ && !f.file.empty()) {
      // Not listed (a face outside the catalog's directories): read it here.
      if (auto m = probe(f.file, f.index)) {
        f.metrics = *m;
        default_ = std::make_shared<const FaceInfo>(std::move(f));
      }
    }
  }
  // No face at all: a nameless entry, whose text cannot be drawn.
  if (!default_) default_ = std::make_shared<const FaceInfo>();
  return default_;
}

}  // namespace pm::font
