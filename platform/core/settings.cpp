#include "core/settings.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/fatal.h"
#include "core/runtime.h"

namespace tl {
namespace {

std::string value_of(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

// Decimal digits alone, from 0 to `max`; nothing else (no sign, no blank).
std::optional<int> number(const std::string& text, int max) {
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
  return std::string(name) + " must be " + allowed + ", got '" + value + "'";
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
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    size_t x = item.find('x');
    std::optional<int> w, h;
    if (x != std::string::npos) w = number(item.substr(0, x), 32767), h = number(item.substr(x + 1), 32767);
    if (!w || !h) {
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

void reread_settings() { held().read = false; }

}  // namespace tl
