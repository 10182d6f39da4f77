#include "display/driver.h"

#include <cstdlib>
#include <string>

namespace tl::display {
namespace {

// One side of a size: decimal digits only, at most 32767.
bool parse_side(const std::string& digits, int* out) {
  if (digits.empty() || digits.size() > 5) return false;
  int v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > 32767) return false;
  *out = v;
  return true;
}

}  // namespace

int dpi_from_env() {
  const char* v = std::getenv("TYPELAB_DPI");
  if (!v || !*v) return 0;
  char* end = nullptr;
  long d = std::strtol(v, &end, 10);
  return (*end == '\0' && d > 0 && d <= 10000) ? int(d) : -1;
}

bool parse_sizes(const std::string& text, std::vector<Size>* out, std::string* error) {
  out->clear();
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    size_t x = item.find('x');
    int w = 0, h = 0;
    if (x == std::string::npos || !parse_side(item.substr(0, x), &w) || !parse_side(item.substr(x + 1), &h)) {
      out->clear();
      break;
    }
    out->push_back({w, h});
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  if (out->empty())
    *error =
        "TYPELAB_SIZE must be WxH, each side a whole number from 0 to 32767, or a comma-separated list such as "
        "320x200,800x600, got '" +
        text + "'";
  return !out->empty();
}

std::unique_ptr<Driver> open_from_env(std::string* error) {
  int dpi = dpi_from_env();
  if (dpi < 0) {
    *error = std::string("TYPELAB_DPI must be a whole number of dots per inch from 1 to 10000, got '") +
             std::getenv("TYPELAB_DPI") + "'";
    return nullptr;
  }
  const char* sizes = std::getenv("TYPELAB_SIZE");
  const char* out = std::getenv("TYPELAB_OUTPUT");
  if (out && *out) return make_offscreen(out, sizes && *sizes ? sizes : "800x600", dpi ? dpi : 96, error);
  // In a window TYPELAB_SIZE gives the first client size; the user resizes from
  // there, so only the first entry of a list counts.
  Size first;
  if (sizes && *sizes) {
    std::vector<Size> list;
    if (!parse_sizes(sizes, &list, error)) return nullptr;
    first = list.front();
    if (first.w == 0 || first.h == 0) {
      *error = std::string("TYPELAB_SIZE must start with a size of at least 1x1 in a window, got '") + sizes + "'";
      return nullptr;
    }
  }
  return make_x11(nullptr, dpi, error, first);
}

}  // namespace tl::display
