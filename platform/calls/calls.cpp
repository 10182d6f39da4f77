/*
 * Expands calls.def under several macro definitions to build two tables, one of constant sets and
 * one of calls, each on first use and unchanged afterwards. The lookups therefore hand out
 * pointers and references that stay good until the process exits. Building the calls looks up sets
 * by id, so the sets are always complete first. The remaining functions convert between values and
 * names within one set, or suggest a close spelling.
 */
#include "calls/calls.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>

namespace tl::calls {
namespace {

// Each row's type is the header's: a row that says otherwise does not compile.
#define TL_CALL(name, type, uses, makes, args, draws) \
  static_assert(std::is_same_v<decltype(name), type>, #name " is declared otherwise in the public header");
#include "calls/calls.def"

enum class SetId : int {
#define TL_SET(set, form) set,
#include "calls/calls.def"
  Count
};

std::vector<Set> make_sets() {
  std::vector<Set> s;
#define TL_SET(set, form) s.push_back({#set, Form::form, {}});
#include "calls/calls.def"
// Indexing by SetId works because the enumerators and the pushes above expand the same rows in the
// same order. Names keep their order too, which decides which one name_of picks.
#define TL_NAME(set, constant) s[size_t(SetId::set)].names.push_back({long(constant), #constant});
#include "calls/calls.def"
  return s;
}

// "S L:cs L" into its arguments.
std::vector<Arg> parse_args(const char* words) {
  std::vector<Arg> out;
  std::string_view rest(words);
  while (!rest.empty()) {
    const size_t blank = std::min(rest.find(' '), rest.size());
    const std::string_view word = rest.substr(0, blank);
    // The last word has no blank after it, so blank + 1 would pass the end; the min stops there.
    rest.remove_prefix(std::min(blank + 1, rest.size()));
    // Words must be parted by single blanks: word[0] needs a word that is not empty.
    Arg a{word[0], false, nullptr};
    size_t at = 1;
    if (at < word.size() && word[at] == '?') {
      a.optional = true;
      ++at;
    }
    // "L:cs" gives kind L and the set "cs". An unknown id gives nullptr, just like a plain value.
    if (at < word.size() && word[at] == ':') a.set = find_set(word.substr(at + 1));
    out.push_back(a);
  }
  return out;
}

std::vector<Call> make_calls() {
  std::vector<Call> c;
#define TL_CALL(name, type, uses, makes, args, draws) \
  c.push_back({Id::name, #name, #type, Handle::uses, Handle::makes, parse_args(args), (draws) != 0, ""});
#include "calls/calls.def"
  // The letters drop the set ids: "S L?:cs" becomes "SL?".
  for (Call& call : c)
    for (const Arg& a : call.args) {
      call.letters += a.kind;
      if (a.optional) call.letters += '?';
    }
  return c;
}

// Edit distance ignoring case, kept in one row: row[j] is the cost of turning the first i letters
// of a into the first j of b, and diag saves the previous row's j - 1 entry before it is
// overwritten.
size_t distance(std::string_view a, std::string_view b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diag = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t up = row[j];
      const bool same =
          std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
      diag = up;
    }
  }
  return row[b.size()];
}

}  // namespace

const std::vector<Set>& sets() {
  static const std::vector<Set> s = make_sets();
  return s;
}

const Set* find_set(std::string_view id) {
  for (const Set& s : sets())
    if (id == s.id) return &s;
  return nullptr;
}

const std::vector<Call>& all() {
  static const std::vector<Call> c = make_calls();
  return c;
}

// Id and the table share their row order, so the id is the index; Id::Count is not a valid
// argument.
const Call& get(Id id) { return all()[size_t(id)]; }

const Call* find(std::string_view name) {
  for (const Call& c : all())
    if (name == c.name) return &c;
  return nullptr;
}

std::string name_of(const Set& set, long v) {
  if (set.form != Form::Bits) {
    for (const Named& n : set.names)
      if (n.value == v) return n.name;
    return "";
  }
  // Masking makes a sign-extended flag match its unsigned form: -2147483648 and 2147483648 both
  // become 0x80000000.
  unsigned long bits = static_cast<unsigned long>(v) & 0xFFFFFFFFUL;
  if (bits == 0) {
    for (const Named& n : set.names)
      if (n.value == 0) return n.name;
    return "";
  }
  std::string s;
  for (const Named& n : set.names) {
    const unsigned long bit = static_cast<unsigned long>(n.value) & 0xFFFFFFFFUL;
    // Bits already named are gone, so order matters: for the value 3, constants 1, 2, 3 in that
    // order give the first two names, but 3 listed first gives its name alone.
    if (bit == 0 || (bits & bit) != bit) continue;
    s += (s.empty() ? "" : "|") + std::string(n.name);
    bits &= ~bit;
  }
  // Unnamed bits follow only after some name; with none matched the result stays "".
  if (bits != 0 && !s.empty()) {
    char rest[24];
    // A long in hex always fits.
    (void)std::snprintf(rest, sizeof rest, "|0x%lX", bits);
    s += rest;
  }
  return s;
}

bool value_of(const Set& set, std::string_view word, long* v) {
  auto one = [&](std::string_view w, long* out) {
    for (const Named& n : set.names)
      if (w == n.name) {
        *out = n.value;
        return true;
      }
    return false;
  };
  if (set.form != Form::Bits) return one(word, v);
  unsigned long bits = 0;
  while (true) {
    const size_t bar = word.find('|');
    long part = 0;
    // Hexadecimal is not parsed here, and *v is left untouched on failure.
    if (!one(word.substr(0, bar), &part)) return false;
    bits |= static_cast<unsigned long>(part);
    if (bar == std::string_view::npos) break;
    word.remove_prefix(bar + 1);
  }
  // Flags travel in 32 bits: WS_VISIBLE is 2147483648 on the line.
  *v = long(bits & 0xFFFFFFFFUL);
  return true;
}

std::string nearest(std::string_view word, const std::vector<std::string>& among) {
  std::string best;
  // The limit is 2 edits up to 8 letters, then a third of the length, so 4 for 12. Starting one
  // above it lets the strict comparison accept the limit itself, and ties keep the earlier word.
  size_t best_d = std::max<size_t>(2, word.size() / 3) + 1;
  for (const std::string& w : among) {
    const size_t d = distance(word, w);
    if (d < best_d) {
      best_d = d;
      best = w;
    }
  }
  return best;
}

}  // namespace tl::calls
