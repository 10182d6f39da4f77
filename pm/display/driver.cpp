/*
 * Chooses the display driver from the environment: offscreen when PM_OUTPUT is non-empty,
 * otherwise X11, after PM_DPI has been checked for both.
 */
#include <cstdlib>
#include <string>

#include "display/driver.h"

namespace pm::display {

// Unset or empty gives 0, unusable gives -1: "120" yields 120, "96x" and "0" yield -1.
int dpi_from_env() {
  const char* v = std::getenv("PM_DPI");
  if (!v || !*v) return 0;
  char* end = nullptr;
  long d = std::strtol(v, &end, 10);
  return (*end == '\0' && d > 0 && d <= 10000) ? int(d) : -1;
}

std::unique_ptr<Driver> open_from_env(std::string* error) {
  int dpi = dpi_from_env();
  if (dpi < 0) {
    *error = std::string("pm: PM_DPI must be a positive whole number of dots per inch, got '") +
             std::getenv("PM_DPI") + "'";
    return nullptr;
  }
  const char* out = std::getenv("PM_OUTPUT");
  if (out && *out) {
    const char* sizes = std::getenv("PM_SIZE");
    return make_offscreen(out, sizes && *sizes ? sizes : "800x600", dpi ? dpi : 96, error);
  }
  // A dpi of 0 leaves the resolution to make_x11.
  return make_x11(nullptr, dpi, error);
}

}  // namespace pm::display
