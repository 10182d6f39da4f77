/*
 * Answers capability queries from the device's stored size and dpi; coordinate conversion leaves
 * its points untouched.
 */
#include "gpi/device.h"

#include <cstdint>

namespace tl::gpi {

void query_caps(const Device& d, long start, long count, LONG* out) {
  for (long i = 0; i < count; ++i) {
    LONG v = 0;
    // Widened first, so start + i cannot overflow a 32-bit long.
    switch (int64_t(start) + i) {
      case CAPS_WIDTH: v = d.width; break;
      case CAPS_HEIGHT: v = d.height; break;
      // Multiplying before dividing keeps precision: 96 dpi gives 960000 / 254 = 3779, truncated.
      case CAPS_HORIZONTAL_RESOLUTION: v = LONG(d.dpi_x * 10000L / 254); break;  // pels per metre
      case CAPS_VERTICAL_RESOLUTION: v = LONG(d.dpi_y * 10000L / 254); break;
      case CAPS_HORIZONTAL_FONT_RES: v = d.dpi_x; break;
      case CAPS_VERTICAL_FONT_RES: v = d.dpi_y; break;
      default: v = 0; break;
    }
    out[i] = v;
  }
}

void convert(const PresSpace&, long, long, long, POINTL*) {}

}  // namespace tl::gpi
