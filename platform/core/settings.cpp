#include "core/settings.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/fatal.h"
#include "core/runtime.h"

namespace tl {

std::string quoted(const std::string& value, char quote) {
  static const char hex[] = "0123456789abcdef";
  std::string out(1, quote);
  const auto* p = reinterpret_cast<const unsigned char*>(value.data());
  const size_t n = value.size();
  for (size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c == '\\' || c == static_cast<unsigned char>(quote)) {
      out += {'\\', char(c)};
      ++i;
      continue;
    }
    if (c >= 0x20 && c < 0x7f) {
      out += char(c);
      ++i;
      continue;
    }
    // A well-formed UTF-8 character from U+00A0 on is kept; a control
    // character (C1 ones included) or a stray byte is written as \xNN.
    const size_t len = c >= 0xc2 && c < 0xe0 ? 2 : c >= 0xe0 && c < 0xf0 ? 3 : c >= 0xf0 && c < 0xf5 ? 4 : 0;
    uint32_t cp = len == 2 ? c & 0x1f : len == 3 ? c & 0x0f : c & 0x07;
    bool good = len > 0 && i + len <= n;
    for (size_t k = 1; good && k < len; ++k) {
      good = (p[i + k] & 0xc0) == 0x80;
      cp = cp << 6 | (p[i + k] & 0x3f);
    }
    const uint32_t least[] = {0, 0, 0xa0, 0x800, 0x10000};
    good = good && cp >= least[len] && cp <= 0x10ffff && !(cp >= 0xd800 && cp < 0xe000);
    if (good) {
      out.append(value, i, len);
      i += len;
      continue;
    }
    if (c == '\n' || c == '\t' || c == '\r') {
      out += {'\\', c == '\n' ? 'n' : c == '\t' ? 't' : 'r'};
    } else {
      out += {'\\', 'x', hex[c >> 4], hex[c & 15]};
    }
    ++i;
  }
  return out + quote;
}

namespace {

std::string value_of(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Decimal digits alone, from 0 to `max`; nothing else (no sign, no blank).
std::optional<int> number(const std::string& text, int max) {
  // Nine digits at most keep v within a 32-bit int. Leading zeros count too, so 0000000096 is
  // refused.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  if (v > max) return std::nullopt;
  return v;
}

std::string bad(const char* name, const std::string& allowed, const std::string& value) {
  return std::string(name) + " must be " + allowed + ", got " + quoted(value);
}

// A switch: unset, empty, 0 or 1.
bool read_switch(const char* name, bool unset, const char* off, const char* on, std::string* error) {
  const std::string v = value_of(name);
  if (v.empty()) return unset;
  if (v == "0" || v == "1") return v == "1";
  if (error->empty()) *error = bad(name, std::string("0 (") + off + ") or 1 (" + on + ")", v);
  return unset;
}

struct Held {
  Settings values;
  bool read = false;
};

Held& held() { return Runtime::get().use<Held>(); }

// A TYPELAB_SIZE value: "WxH" or a comma-separated list of them, each side
// 0..32767 (client sizes travel as signed 16-bit values). False with the one
// line to show in *error when it is malformed.
bool parse_sizes(const std::string& text, std::vector<ClientSize>* out, std::string* error) {
  out->clear();
  size_t at = 0;
  // The test is <= so that an empty item after a trailing comma is still seen: in "320x200," the
  // comma is at 7, at becomes 8, the text's size, and the whole list is refused.
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    size_t x = item.find('x');
    std::optional<int> w, h;
    if (x != std::string::npos) w = number(item.substr(0, x), 32767), h = number(item.substr(x + 1), 32767);
    if (!w || !h) {
      // One bad item drops the good ones before it, so an empty list means failure below.
      out->clear();
      break;
    }
    out->push_back({*w, *h});
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (out->empty())
    *error =
        bad("TYPELAB_SIZE",
            "WxH, each side a whole number from 0 to 32767, or a comma-separated list such as 320x200,800x600", text);
  return !out->empty();
}

// A TYPELAB_SET value: NAME#N or NAME#N:K, '=', then a value of the
// trace's own forms (a number, a point or pair "(a,b)", a constant's name,
// flags joined by '|'); whether it suits the call is checked when the run
// starts. False for a malformed one.
bool parse_set(const std::string& text, CallSet* out) {
  const size_t hash = text.find('#'), eq = text.find('=');
  if (hash == std::string::npos || eq == std::string::npos || hash == 0 || eq < hash) return false;
  for (size_t i = 0; i < hash; ++i)
    if (!std::isalpha(static_cast<unsigned char>(text[i]))) return false;
  std::string which = text.substr(hash + 1, eq - hash - 1), arg = "1";
  if (const size_t colon = which.find(':'); colon != std::string::npos) {
    arg = which.substr(colon + 1);
    which = which.substr(0, colon);
  }
  const std::optional<int> n = number(which, 100000000), k = number(arg, 16);
  const std::string value = text.substr(eq + 1);
  if (!n || *n < 1 || !k || *k < 1 || value.empty()) return false;
  for (char c : value)
    if (!std::isalnum(static_cast<unsigned char>(c)) && !std::strchr("()_,.-|+", c)) return false;
  *out = {text.substr(0, hash), *n, *k, value};
  return true;
}

// The settings, with the first bad value's line in *error (empty when all
// are good).
Settings read_settings(std::string* error) {
  Settings s;
  error->clear();
  s.output = value_of("TYPELAB_OUTPUT");
  if (!s.output.empty()) {
    std::string ext = s.output.size() > 4 ? s.output.substr(s.output.size() - 4) : "";
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".png" && ext != ".svg" && ext != ".pdf")
      *error = bad("TYPELAB_OUTPUT", "a file name ending in .png, .svg or .pdf", s.output);
  }
  s.size_text = value_of("TYPELAB_SIZE");
  std::string size_error;
  if (!s.size_text.empty() && !parse_sizes(s.size_text, &s.sizes, &size_error) && error->empty()) *error = size_error;
  // Off-screen the last size is the one written, and a picture holds at
  // least one pel; in a window only the first size counts.
  if (!s.sizes.empty() && error->empty()) {
    const ClientSize& last = s.sizes.back();
    const ClientSize& first = s.sizes.front();
    if (!s.output.empty() && (last.w == 0 || last.h == 0))
      *error =
          bad("TYPELAB_SIZE", "a list ending with a size of at least 1x1, since that one is written to TYPELAB_OUTPUT",
              s.size_text);
    else if (s.output.empty() && (first.w == 0 || first.h == 0))
      *error = bad("TYPELAB_SIZE", "a list starting with a size of at least 1x1 in a window", s.size_text);
  }
  if (const std::string dpi = value_of("TYPELAB_DPI"); !dpi.empty()) {
    std::optional<int> d = number(dpi, 10000);
    if (d && *d > 0)
      s.dpi = *d;
    else if (error->empty())
      *error = bad("TYPELAB_DPI", "a whole number of dots per inch from 1 to 10000", dpi);
  }
  s.trace = value_of("TYPELAB_TRACE");
  s.annotate = read_switch("TYPELAB_ANNOTATE", false, "off", "draw each string's marks", error);
  s.font_cache = read_switch("TYPELAB_FONT_CACHE", true, "no face records kept", "kept", error);
  if (const std::string set = value_of("TYPELAB_SET"); !set.empty() && !parse_set(set, &s.set) && error->empty())
    *error = bad("TYPELAB_SET",
                 "CALL#N=VALUE (the N-th call of CALL gets VALUE for its first argument) or CALL#N:K=VALUE (for its "
                 "K-th), such as GpiSetCharBox#2=(40,40)",
                 set);
  return s;
}

}  // namespace

const Settings& settings() {
  Held& h = held();
  if (!h.read) {
    std::string error;
    h.values = read_settings(&error);
    h.read = true;
    if (!error.empty()) fatal(error);
  }
  return h.values;
}

// References from earlier settings() calls stay valid, but show the new values after the next
// call, which assigns to the same object.
void reread_settings() { held().read = false; }

}  // namespace tl
