#include "font/catalog.h"

#include <dirent.h>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <sstream>
#include <tuple>
#include <unordered_set>
#include <utility>

// After fontconfig.h and FreeType's own header, which it needs first.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fcfreetype.h>

#include "core/hash.h"
#include "core/owner.h"
#include "core/runtime.h"
#include "font/loader.h"
#include "typelab/typelab.h"

namespace tl::font {
namespace {

using PatternPtr = Owned<FcPattern, FcPatternDestroy>;
using FontSetPtr = Owned<FcFontSet, FcFontSetDestroy>;
using ObjectSetPtr = Owned<FcObjectSet, FcObjectSetDestroy>;
using StrListPtr = Owned<FcStrList, FcStrListDone>;

char lower_char(char c) { return char(std::tolower(static_cast<unsigned char>(c))); }

std::string lower(std::string s) {
  for (char& c : s) c = lower_char(c);
  return s;
}

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a == b) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && lower_char(a[i]) != lower_char(b[i])) return false;
  return true;
}

std::string get_string(FcPattern* p, const char* object, int n = 0) {
  FcChar8* v = nullptr;
  if (FcPatternGetString(p, object, n, &v) != FcResultMatch || !v) return {};
  return reinterpret_cast<const char*>(v);
}

bool regular_style(const std::string& style) {
  if (style.empty()) return true;
  for (std::string_view s : {"regular", "book", "roman", "normal", "plain"})
    if (same_name(style, s)) return true;
  return false;
}

// A symbol face is one that cannot write text in the default code page:
// one fontconfig marks as a symbol face, or one that lacks the Latin
// letters. A face whose characters all lie in Latin-1 writes that code
// page's text like any other, unless it has an encoding of its own (a
// symbol font's glyphs set out at Latin-1's codes): that is known once the
// face is read (*latin1 set).
bool is_symbol(FcPattern* p, bool* latin1) {
  *latin1 = false;
  FcBool sym = FcFalse;
  if (FcPatternGetBool(p, FC_SYMBOL, 0, &sym) == FcResultMatch && sym) return true;
  FcCharSet* cs = nullptr;
  if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) != FcResultMatch || !cs) return false;
  for (FcChar32 c : {FcChar32('A'), FcChar32('Z'), FcChar32('a'), FcChar32('e'), FcChar32('z')})
    if (!FcCharSetHasChar(cs, c)) return true;
  FcChar32 map[FC_CHARSET_MAP_SIZE];
  FcChar32 next = 0;
  for (FcChar32 page = FcCharSetFirstPage(cs, map, &next); page != FC_CHARSET_DONE;
       page = FcCharSetNextPage(cs, map, &next))
    if (page >= 0x100)
      for (FcChar32 w : map)
        if (w) return false;
  *latin1 = true;
  return false;
}

// What a face's reading adds to its description.
void take_metrics(FaceInfo* f, const FaceMetrics& m) {
  f->metrics = m;
  if (f->latin1) f->symbol = m.symbol_encoding;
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
  f.symbol = is_symbol(p, &f.latin1);
  return f;
}

// A face's names read from its file as fontconfig would scan it, for a file
// rewritten in place; unchanged when FreeType cannot open it (it is then
// left out of the list when it is read).
void requery(FaceInfo* f) {
  with_face(f->file, f->index, [&](FT_FaceRec_* face) {
    PatternPtr p(FcFreeTypeQueryFace(face, reinterpret_cast<const FcChar8*>(f->file.c_str()),
                                     static_cast<unsigned>(f->index), nullptr));
    if (!p || get_string(p.get(), FC_FAMILY).empty()) return;
    *f = info_from(p.get());
  });
}

std::string file_key(const std::string& file, int index) { return file + "\n" + std::to_string(index); }

bool style_word(const std::string& w) {
  static const char* words[] = {"regular",   "italic",     "oblique",       "bold",      "light",
                                "medium",    "thin",       "black",         "heavy",     "book",
                                "roman",     "semibold",   "demibold",      "demi",      "extrabold",
                                "ultrabold", "extralight", "ultralight",    "condensed", "narrow",
                                "semilight", "normal",     "semicondensed", "expanded",  "extended"};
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

// Cut to at most `bytes` at a character boundary (fontconfig's names are
// UTF-8), without trailing blanks.
std::string cut_name(std::string n, size_t bytes) {
  if (n.size() > bytes) {
    size_t cut = bytes;
    while (cut > 0 && (static_cast<unsigned char>(n[cut]) & 0xC0) == 0x80) --cut;
    n.resize(cut);
  }
  while (!n.empty() && n.back() == ' ') n.pop_back();
  return n;
}

// A style word's short form, as type designers abbreviate them; other
// words as they are.
std::string abbreviated(const std::string& word) {
  static const std::pair<const char*, const char*> table[] = {
      {"regular", "Rg"},         {"italic", "It"},
      {"oblique", "Obl"},        {"bold", "Bd"},
      {"semibold", "SmBd"},      {"demibold", "DmBd"},
      {"extrabold", "XBd"},      {"ultrabold", "UBd"},
      {"light", "Lt"},           {"semilight", "SmLt"},
      {"extralight", "XLt"},     {"ultralight", "ULt"},
      {"medium", "Md"},          {"thin", "Th"},
      {"hairline", "Hl"},        {"black", "Blk"},
      {"heavy", "Hv"},           {"extrablack", "XBlk"},
      {"ultrablack", "UBlk"},    {"book", "Bk"},
      {"condensed", "Cn"},       {"semicondensed", "SmCn"},
      {"extracondensed", "XCn"}, {"ultracondensed", "UCn"},
      {"expanded", "Exp"},       {"semiexpanded", "SmExp"},
      {"extraexpanded", "XExp"}, {"ultraexpanded", "UExp"},
      {"narrow", "Nr"},          {"extended", "Ext"},
      {"display", "Dsp"},        {"text", "Txt"},
      {"caption", "Cap"},        {"subhead", "Sbh"},
      {"compressed", "Cmp"},     {"demi", "Dm"},
  };
  std::string l = lower(word);
  for (const auto& [from, to] : table)
    if (l == from) return to;
  return word;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool file_present(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0;
}

// Whether two faces are one family and style, ignoring case: the identity
// a name stands for.
bool same_identity(const FaceInfo& a, const FaceInfo& b) {
  if (!same_name(a.family, b.family)) return false;
  const bool regular = regular_style(a.style);
  return regular == regular_style(b.style) && (regular || same_name(a.style, b.style));
}

// Where cut names would give faces of different families or styles one
// name, those whose whole name is too long take formed names, and formed
// names still shared by different faces a number. Names that fit, and cut
// names no other face shares, stay; copies of one family and style in
// several files share their name.
void distinguish_names(std::vector<FaceInfo>* listed) {
  std::unordered_map<std::string, std::vector<size_t>> by_name;
  for (size_t i = 0; i < listed->size(); ++i) by_name[lower((*listed)[i].name)].push_back(i);
  std::vector<size_t> formed;
  for (auto& [name, faces] : by_name) {
    if (faces.size() < 2) continue;
    bool mixed = false;
    for (size_t i : faces) mixed = mixed || !same_identity((*listed)[i], (*listed)[faces[0]]);
    if (!mixed) continue;
    for (size_t i : faces) {
      FaceInfo& f = (*listed)[i];
      std::string whole = regular_style(f.style) ? f.family : f.family + " " + f.style;
      if (whole.size() > kNameBytes) formed.push_back(i);
    }
  }
  if (formed.empty()) return;
  // Names kept claim theirs first; formed ones in a fixed order.
  std::sort(formed.begin(), formed.end(), [&](size_t a, size_t b) {
    const FaceInfo &fa = (*listed)[a], &fb = (*listed)[b];
    return std::tie(fa.family, fa.style, fa.file, fa.index) < std::tie(fb.family, fb.style, fb.file, fb.index);
  });
  std::unordered_set<size_t> forming(formed.begin(), formed.end());
  // Lower-case name -> the face that holds it; its identity is looked at
  // only where a formed name meets it.
  std::unordered_map<std::string, size_t> owner;
  owner.reserve(listed->size());
  for (size_t i = 0; i < listed->size(); ++i)
    if (!forming.count(i)) owner.emplace(lower((*listed)[i].name), i);
  for (size_t i : formed) {
    FaceInfo& f = (*listed)[i];
    std::string name = formed_name(f.family, f.style);
    for (int n = 2;; ++n) {
      auto [at, fresh] = owner.emplace(lower(name), i);
      if (fresh || same_identity((*listed)[at->second], f)) break;
      name = formed_name(f.family, f.style, " #" + std::to_string(n));
    }
    f.name = name;
  }
}

}  // namespace

std::string face_name(const std::string& family, const std::string& style) {
  return cut_name(regular_style(style) ? family : family + " " + style, kNameBytes);
}

std::string formed_name(const std::string& family, const std::string& style, const std::string& suffix) {
  auto split = [](const std::string& s) {
    std::vector<std::string> words;
    std::istringstream in(s);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
  };
  auto join = [](const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
  };
  const size_t room = kNameBytes - std::min(suffix.size(), kNameBytes);
  std::vector<std::string> fam = split(family), sty = regular_style(style) ? std::vector<std::string>{} : split(style);
  for (std::string& w : sty) w = abbreviated(w);
  const std::string style_part = join(sty);
  auto whole = [&] { return style_part.empty() ? join(fam) : join(fam) + " " + style_part; };
  // Then the family's own style words, from its end.
  for (size_t i = fam.size(); i-- > 1 && whole().size() > room;) fam[i] = abbreviated(fam[i]);
  if (whole().size() <= room) return whole() + suffix;
  if (style_part.size() + 1 + 8 > room) return cut_name(whole(), room) + suffix;
  // Then the family cut short, at a word where one leaves enough of it,
  // the style whole after it.
  const size_t left = room - 1 - style_part.size();
  std::string cut = cut_name(join(fam), left);
  if (size_t space = cut.rfind(' '); space != std::string::npos && space >= 8 && join(fam)[cut.size()] != ' ')
    cut = cut_name(cut.substr(0, space), left);
  return (style_part.empty() ? cut : cut + " " + style_part) + suffix;
}

Catalog& Catalog::get() { return Runtime::get().use<Catalog>(); }

Catalog::Catalog() : open_faces_(FaceCache::get()) {}

Catalog::Refresh Catalog::refresh() {
  if (!built_) {
    build();
    return Refresh::Unchanged;
  }
  bool changed = pending_change_;
  if (!watch_.started()) {
    // The first question: inotify from now on, and the directories' times
    // for what changed since the build.
    changed |= dirs_changed();
    if (!watch_.watch(dirs_)) note_file_stamps();
  }
  if (!changed)
    changed = watch_.active() ? watch_.changed() : !FcConfigUptoDate(nullptr) || dirs_changed() || files_changed();
  if (!changed) return Refresh::Unchanged;
  // What came until now is for this rebuild; what comes while fontconfig
  // reads the directories again stays for the next question.
  pending_.merge(watch_.take());
  pending_change_ = true;
  if (!load()) return Refresh::Failed;
  rebuild();
  return Refresh::Changed;
}

bool Catalog::reload() {
  pending_.merge(watch_.take());
  pending_change_ = true;
  if (!load()) return false;
  rebuild();
  return true;
}

// Without inotify, the files' stamps are taken before fontconfig loads
// them: a file rewritten while it does is a change at the next question,
// not one taken as seen.
bool Catalog::load() {
  stamps_before_.clear();
  if (watch_.started() && !watch_.active()) stamps_before_ = folder_stamps();
  Loaded got = load_fonts();
  if (!got.ok) {
    stamps_before_.clear();
    return false;
  }
  loaded_ = true;
  loaded_dir_times_ = std::move(got.dir_times);
  return true;
}

// The stamp of every file in the font directories of the last build.
std::unordered_map<std::string, Stamp> Catalog::folder_stamps() const {
  std::unordered_map<std::string, Stamp> out;
  for (const std::string& dir : dirs_) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) continue;
    while (dirent* e = ::readdir(d))
      if (e->d_name[0] != '.') {
        std::string file = dir + "/" + e->d_name;
        Stamp st = stamp_of(file);
        out.emplace(std::move(file), st);
      }
    ::closedir(d);
  }
  return out;
}

void Catalog::rebuild() {
  // A file may have been replaced under the same name: faces are opened
  // afresh. Fonts in use keep the face they hold.
  open_faces_.drop();
  build();
}

uint64_t Catalog::generation() {
  if (!built_) build();
  return generation_;
}

const std::vector<FaceRef>& Catalog::faces() {
  if (!built_) build();
  if (!listed_) {
    rank(entries_.size());
    faces_.clear();
    for (size_t pos : by_registry_) faces_.push_back(entries_[pos].info);
    listed_ = true;
  }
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

// Without inotify: every listed file's size and time, so that a file
// rewritten in place (which leaves its directory's time alone) is noticed.
// After a load, those taken before it; a file that was not there then
// (one that came during the load) counts as changed at the next question.
void Catalog::note_file_stamps() {
  file_stamps_.clear();
  for (const Entry& e : entries_) file_stamps_.emplace(e.info->file, Stamp{});
  const bool before = !stamps_before_.empty();
  for (auto& [file, stamp] : file_stamps_) {
    if (!before) {
      stamp = stamp_of(file);
    } else if (auto it = stamps_before_.find(file); it != stamps_before_.end()) {
      stamp = it->second;
    } else {
      stamp.size = -2;  // never a file's stamp
    }
  }
  stamps_before_.clear();
}

// Those that changed are described from the file itself at the rebuild.
bool Catalog::files_changed() {
  bool changed = false;
  for (const auto& [file, stamp] : file_stamps_)
    if (!(stamp_of(file) == stamp)) {
      pending_.insert(file);
      changed = true;
    }
  return changed;
}

void Catalog::build() {
  if (!loaded_) load();  // fontconfig's own loading otherwise, at its first call
  built_ = true;
  ++generation_;
  // Files rewritten since the last build: fontconfig's cache, which it
  // checks by the directory's time alone, may still describe what was there.
  std::unordered_set<std::string> rewritten = std::exchange(pending_, {});
  recheck_ = rewritten;
  pending_change_ = false;
  entries_.clear();
  keys_.clear();
  sorted_.clear();
  sorted_at_.clear();
  by_name_.clear();
  by_file_.clear();
  ranked_ = 0;
  by_registry_.clear();
  listed_ = false;
  faces_.clear();
  match_cache_.clear();
  default_.reset();
  dirs_.clear();
  if (StrListPtr list{FcConfigGetFontDirs(nullptr)})
    while (FcChar8* d = FcStrListNext(list.get())) dirs_.emplace_back(reinterpret_cast<const char*>(d));
  if (std::string path = FaceRecords::path_for(dirs_); records_.path() != path) records_ = FaceRecords(path);

  // fontconfig's own font sets, read in place: the patterns need no copy.
  std::vector<FaceInfo> listed;
  FcConfig* config = FcConfigGetCurrent();
  for (FcSetName which : {FcSetSystem, FcSetApplication}) {
    FcFontSet* set = config ? FcConfigGetFonts(config, which) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
      FaceInfo f = info_from(set->fonts[i]);
      if (!f.file.empty() && !f.family.empty()) listed.push_back(std::move(f));
    }
  }
  for (FaceInfo& f : listed)
    if (rewritten.count(f.file)) requery(&f);
  distinguish_names(&listed);

  // In fontconfig's order: the catalog's own order is only worked out for
  // a program that lists or numbers the faces (see sort()).
  entries_.reserve(listed.size());
  keys_.reserve(listed.size());
  for (FaceInfo& f : listed) {
    // A face fontconfig lists twice is one face.
    if (!by_file_.emplace(file_key(f.file, f.index), entries_.size()).second) continue;
    f.order = entries_.size();
    std::string key = lower(f.name);
    by_name_[key].positions.push_back(f.order);
    keys_.push_back(std::move(key));
    entries_.push_back({std::make_shared<FaceInfo>(std::move(f))});
  }
  if (after_read_) after_read_();
  watch_dirs();
}

// The font directories fontconfig lists, its subdirectories among them:
// their times kept for the first question, which sets up inotify; once it
// is set up, the new set is watched. Where it cannot be, the files' own
// stamps are kept too.
void Catalog::watch_dirs() {
  // Those whose caches fontconfig loaded keep their times from before it
  // read them, so that a file added meanwhile is a change.
  dir_times_.clear();
  for (const std::string& dir : dirs_) {
    auto loaded =
        std::find_if(loaded_dir_times_.begin(), loaded_dir_times_.end(), [&](const auto& d) { return d.first == dir; });
    struct stat st;
    dir_times_.emplace_back(dir, loaded != loaded_dir_times_.end() ? loaded->second
                                 : ::stat(dir.c_str(), &st) == 0   ? st.st_mtim
                                                                   : timespec{});
  }
  loaded_dir_times_.clear();
  file_stamps_.clear();
  if (watch_.started() && !watch_.watch(dirs_)) note_file_stamps();
  stamps_before_.clear();
}

bool Catalog::gone(const std::string& file) {
  if (watch_.active()) return watch_.touched(file) && !file_present(file);
  return !file_present(file);
}

void Catalog::read(const std::vector<size_t>& which, bool check) {
  std::vector<size_t> todo;
  std::vector<std::pair<std::string, int>> files;
  std::vector<Stamp> stamps;
  std::unordered_map<std::string, Stamp> seen;  // one stat per file
  for (size_t i : which) {
    Entry& e = entries_[i];
    if (e.state != Entry::State::Unread && (e.checked || !check)) continue;
    // A record is taken as it is where no change named its file; the file
    // is looked at only for a face realised.
    if (!check && e.state == Entry::State::Unread && !recheck_.count(e.info->file))
      if (const FaceRecord* r = records_.find_any(e.info->file, e.info->index)) {
        e.state = r->metrics ? Entry::State::Open : Entry::State::Unopenable;
        if (r->metrics) take_metrics(e.info.get(), *r->metrics);
        continue;
      }
    e.checked = true;
    auto st = seen.find(e.info->file);
    if (st == seen.end()) st = seen.emplace(e.info->file, stamp_of(e.info->file)).first;
    if (st->second.size < 0) {
      e.state = Entry::State::Unopenable;
      continue;
    }
    if (const FaceRecord* r = records_.find(e.info->file, e.info->index, st->second)) {
      e.state = r->metrics ? Entry::State::Open : Entry::State::Unopenable;
      if (r->metrics) take_metrics(e.info.get(), *r->metrics);
      continue;
    }
    todo.push_back(i);
    files.emplace_back(e.info->file, e.info->index);
    stamps.push_back(st->second);
  }
  if (todo.empty()) return;
  std::vector<std::optional<FaceMetrics>> got = probe_all(files);
  for (size_t k = 0; k < todo.size(); ++k) {
    Entry& e = entries_[todo[k]];
    e.state = got[k] ? Entry::State::Open : Entry::State::Unopenable;
    if (got[k]) take_metrics(e.info.get(), *got[k]);
    records_.put(e.info->file, e.info->index, {stamps[k], got[k]});
  }
  // Only the records of faces listed now: those of files gone are dropped.
  records_.save([&](const std::string& key) { return by_file_.count(key) > 0; });  // failing only costs time
}

FaceRef Catalog::read_one(size_t i) {
  read({i}, true);
  return entries_[i].state == Entry::State::Open ? entries_[i].info : nullptr;
}

// The catalog's order: by name ignoring case, then name, file and index.
bool Catalog::before(size_t a, size_t b) const {
  // One comparison of each string, not a test for equality and another.
  const FaceInfo &fa = *entries_[a].info, &fb = *entries_[b].info;
  if (int c = keys_[a].compare(keys_[b])) return c < 0;
  if (int c = fa.name.compare(fb.name)) return c < 0;
  if (int c = fa.file.compare(fb.file)) return c < 0;
  return fa.index < fb.index;
}

void Catalog::sort() {
  if (sorted_.size() == entries_.size()) return;
  sorted_.resize(entries_.size());
  for (size_t i = 0; i < sorted_.size(); ++i) sorted_[i] = i;
  std::sort(sorted_.begin(), sorted_.end(), [&](size_t a, size_t b) { return before(a, b); });
  sorted_at_.resize(sorted_.size());
  for (size_t k = 0; k < sorted_.size(); ++k) sorted_at_[sorted_[k]] = k;
}

const std::vector<size_t>* Catalog::named(const std::string& key) {
  auto it = by_name_.find(key);
  if (it == by_name_.end()) return nullptr;
  Named& n = it->second;
  if (!n.sorted) {
    std::sort(n.positions.begin(), n.positions.end(), [&](size_t a, size_t b) { return before(a, b); });
    n.sorted = true;
  }
  return &n.positions;
}

void Catalog::rank(size_t end) {
  sort();
  end = std::min(end, entries_.size());
  if (end <= ranked_) return;
  read(std::vector<size_t>(sorted_.begin() + ptrdiff_t(ranked_), sorted_.begin() + ptrdiff_t(end)), false);
  for (; ranked_ < end; ++ranked_) {
    Entry& e = entries_[sorted_[ranked_]];
    if (e.state != Entry::State::Open) continue;
    by_registry_.push_back(sorted_[ranked_]);
    e.info->registry = by_registry_.size() <= 0xFFFF ? uint16_t(by_registry_.size()) : 0;
  }
}

uint16_t Catalog::registry(const FaceInfo& face) {
  // Only a face of the current catalog; one from before a rebuild keeps
  // the number it was given.
  if (!built_ || face.order >= entries_.size() || entries_[face.order].info.get() != &face) return face.registry;
  Entry& e = entries_[face.order];
  if (!sorted_.empty()) {
    rank(sorted_at_[face.order] + 1);
  } else if (!e.numbered && e.state == Entry::State::Open) {
    // Unsorted: the faces before it counted in one pass, as the sorted
    // list would number them.
    std::vector<size_t> ahead;
    for (size_t i = 0; i < entries_.size(); ++i)
      if (before(i, face.order)) ahead.push_back(i);
    read(ahead, false);
    size_t n = 1;
    for (size_t i : ahead) n += entries_[i].state == Entry::State::Open;
    e.info->registry = n <= 0xFFFF ? uint16_t(n) : 0;
  }
  e.numbered = true;
  return face.registry;
}

FaceRef Catalog::by_registry(uint16_t registry) {
  // At least `registry` faces lie before it; more where some cannot be
  // opened.
  while (by_registry_.size() < registry && ranked_ < entries_.size())
    rank(ranked_ + std::max<size_t>(registry - by_registry_.size(), 64));
  return registry <= by_registry_.size() ? entries_[by_registry_[registry - 1]].info : nullptr;
}

std::vector<FaceRef> Catalog::query(const char* name) {
  refresh();
  if (!name) return faces();
  std::vector<FaceRef> out;
  const std::vector<size_t>* positions = named(lower(std::string(name, strnlen(name, FACESIZE))));
  if (!positions) return out;
  for (size_t pos : *positions)
    if (FaceRef f = read_one(pos)) out.push_back(f);
  return out;
}

Catalog::Refresh Catalog::changed_since(uint64_t* seen) {
  if (refresh() == Refresh::Failed) return Refresh::Failed;
  // A first look (0) counts as a change too: nothing was seen before it.
  if (*seen == generation()) return Refresh::Unchanged;
  *seen = generation();
  return Refresh::Changed;
}

size_t Catalog::lookup_file(const std::string& file, int index) const {
  auto it = by_file_.find(file_key(file, index));
  return it == by_file_.end() ? SIZE_MAX : it->second;
}

size_t Catalog::MatchHash::operator()(MatchKeyView k) const {
  // The lower-case name, then the code page's two bytes.
  Fnv1a h;
  for (char c : k.name) h.add(static_cast<unsigned char>(lower_char(c)));
  return size_t(h.add(uint8_t(k.code_page)).add(uint8_t(k.code_page >> 8)).value());
}

bool Catalog::MatchEqual::operator()(MatchKeyView a, MatchKeyView b) const {
  return a.code_page == b.code_page && same_name(a.name, b.name);
}

Catalog::Match Catalog::match(std::string_view name, uint16_t code_page, uint16_t registry) {
  if (!built_) build();
  bool symbol_ok = code_page == kCodePageSymbol;
  auto usable = [&](const FaceInfo& f) { return f.outline && (!f.symbol || symbol_ok); };
  // A registry number names one catalog entry exactly.
  if (registry > 0) {
    FaceRef f = by_registry(registry);
    if (f && same_name(f->name, name) && usable(*f) && !gone(f->file)) return {true, f};
  }
  auto hit = match_cache_.find(MatchKeyView{name, code_page});
  Match m;
  if (hit != match_cache_.end()) {
    m = hit->second;
  } else {
    m = {false, nullptr};
    if (const std::vector<size_t>* positions = named(lower(std::string(name))))
      for (size_t pos : *positions) {
        if (!usable(*entries_[pos].info)) continue;
        if (FaceRef f = read_one(pos); f && usable(*f)) {
          m = {true, f};
          break;
        }
      }
    if (!m.found) m = match_fontconfig(std::string(name), code_page);
    match_cache_.emplace(MatchKey{std::string(name), code_page}, m);
  }
  // The catalog is brought up to date only when asked; a file removed
  // since is realised like any face that is not installed.
  if (m.found && gone(m.face->file)) return {false, default_face()};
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
    PatternPtr got(bound_match(pat.get()));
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
    size_t pos = lookup_file(file, index);
    if (pos == SIZE_MAX) continue;
    const FaceInfo& listed = *entries_[pos].info;
    auto usable = [&](const FaceInfo& f) { return f.outline && (!f.symbol || code_page == kCodePageSymbol); };
    if (!usable(listed)) continue;
    if (FaceRef f = read_one(pos); f && usable(*f)) return {true, f};
  }
  return {false, default_face()};
}

// Family names as fontconfig compares them: ignoring blanks and case (of
// ASCII letters; the caller leaves other names to fontconfig).
static bool same_family(const FcChar8* a, const FcChar8* b) {
  for (;;) {
    while (*a == ' ') ++a;
    while (*b == ' ') ++b;
    if (!*a || !*b) return !*a && !*b;
    if (lower_char(char(*a)) != lower_char(char(*b))) return false;
    ++a, ++b;
  }
}

// fontconfig's best match for `pat` where it is one of a family `pat`
// binds strongly (or same), else possibly none. A face of such a family
// outranks every other wherever nothing fontconfig ranks above the family
// is asked for, so the match is made among those families' faces alone:
// not a scoring of every installed face.
FcPattern* Catalog::bound_match(FcPattern* pat) {
  FcResult res = FcResultNoMatch;
  for (const char* object : {FC_FILE, FC_FONTFORMAT, FC_SCALABLE, FC_COLOR, FC_FOUNDRY, FC_CHARSET, "fontwrapper"}) {
    FcValue v;
    if (FcPatternGet(pat, object, 0, &v) == FcResultMatch && !(v.type == FcTypeBool && v.u.b == FcDontCare))
      return FcFontMatch(nullptr, pat, &res);
  }
  // fontconfig's defaults ask for a face that is not variable, which ranks
  // above the family too: the families' faces must then all be such faces.
  FcBool want_variable = FcDontCare;
  if (FcValue v; FcPatternGet(pat, FC_VARIABLE, 0, &v) == FcResultMatch) {
    if (v.type != FcTypeBool) return FcFontMatch(nullptr, pat, &res);
    want_variable = v.u.b;
  }
  std::vector<const FcChar8*> bound;
  FcValue v;
  FcValueBinding binding;
  for (int i = 0; FcPatternGetWithBinding(pat, FC_FAMILY, i, &v, &binding) == FcResultMatch; ++i)
    if (v.type == FcTypeString && binding != FcValueBindingWeak) {
      for (const FcChar8* c = v.u.s; *c; ++c)
        if (*c >= 0x80) return FcFontMatch(nullptr, pat, &res);  // compared as fontconfig folds its case
      bound.push_back(v.u.s);
    }
  FontSetPtr some(FcFontSetCreate());
  FcConfig* config = FcConfigGetCurrent();
  for (FcSetName which : {FcSetSystem, FcSetApplication}) {
    FcFontSet* set = config ? FcConfigGetFonts(config, which) : nullptr;
    for (int i = 0; set && i < set->nfont; ++i) {
      FcPattern* font = set->fonts[i];
      bool in = false;
      FcChar8* family = nullptr;
      for (int n = 0; !in && FcPatternGetString(font, FC_FAMILY, n, &family) == FcResultMatch; ++n)
        for (const FcChar8* b : bound)
          if (same_family(family, b)) {
            in = true;
            break;
          }
      if (!in) continue;
      FcBool variable = FcFalse;
      if (want_variable != FcDontCare && FcPatternGetBool(font, FC_VARIABLE, 0, &variable) == FcResultMatch &&
          variable != want_variable)
        return FcFontMatch(nullptr, pat, &res);
      FcPatternReference(font);  // the set releases what it holds
      FcFontSetAdd(some.get(), font);
    }
  }
  if (some->nfont == 0) return nullptr;
  FcFontSet* sets[] = {some.get()};
  return FcFontSetMatch(config, sets, 1, pat, &res);
}

FaceRef Catalog::default_face() {
  if (!built_) build();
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
    size_t pos = lookup_file(f.file, f.index);
    if (pos != SIZE_MAX) default_ = read_one(pos);
    if (!default_ && pos == SIZE_MAX && !f.file.empty()) {
      // Not listed (a face outside the catalog's directories): read it here.
      if (auto m = probe(f.file, f.index)) {
        take_metrics(&f, *m);
        default_ = std::make_shared<const FaceInfo>(std::move(f));
      }
    }
  }
  // No face at all: a nameless entry, whose text cannot be drawn.
  if (!default_) default_ = std::make_shared<const FaceInfo>();
  return default_;
}

}  // namespace tl::font
