/*
 * Scales font units by a box's magnitude, rounding halves away from zero.
 */
#include "font/text.h"

#include <cmath>

namespace tl::font {

long scaled(int font_units, double box, int em) { return std::lround(font_units * std::fabs(box) / em); }

}  // namespace tl::font
