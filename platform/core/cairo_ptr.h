// Owners for the cairo objects the library keeps.
#pragma once

#include <cairo.h>

#include "core/owner.h"

namespace tl {

using CairoPtr = Owned<cairo_t, cairo_destroy>;
using SurfacePtr = Owned<cairo_surface_t, cairo_surface_destroy>;
using RegionPtr = Owned<cairo_region_t, cairo_region_destroy>;
using PatternPtr = Owned<cairo_pattern_t, cairo_pattern_destroy>;

}  // namespace tl
