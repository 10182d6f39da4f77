#include "display/driver.h"

#include <string>

namespace tl::display {

std::unique_ptr<Driver> open_from_env(std::string* error) {
  const Settings& s = settings();
  if (!s.output.empty()) {
    if (s.sizes.empty()) return make_offscreen(s.output, {{800, 600}}, "800x600", s.dpi ? s.dpi : 96, error);
    return make_offscreen(s.output, s.sizes, s.size_text, s.dpi ? s.dpi : 96, error);
  }
  // In a window TYPELAB_SIZE gives the first client size; the user resizes from
  // there, so only the first entry of a list counts.
  Size first;
  if (!s.sizes.empty()) {
    first = s.sizes.front();
    if (first.w == 0 || first.h == 0) {
      *error = "TYPELAB_SIZE must start with a size of at least 1x1 in a window, got '" + s.size_text + "'";
      return nullptr;
    }
  }
  return make_x11(nullptr, s.dpi, error, first);
}

}  // namespace tl::display
