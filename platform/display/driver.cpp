#include "display/driver.h"

#include <string>

namespace tl::display {

std::unique_ptr<Driver> open_from_env(std::string* error) {
  const Settings& s = settings();
  if (!s.output.empty()) {
    if (s.sizes.empty()) return make_offscreen(s.output, {{800, 600}}, s.dpi ? s.dpi : 96, error);
    return make_offscreen(s.output, s.sizes, s.dpi ? s.dpi : 96, error);
  }
  // In a window TYPELAB_SIZE gives the first client size (the settings hold
  // it to at least 1x1); the user resizes from there, so only the first
  // entry of a list counts.
  return make_x11(nullptr, s.dpi, error, s.sizes.empty() ? Size{} : s.sizes.front());
}

}  // namespace tl::display
