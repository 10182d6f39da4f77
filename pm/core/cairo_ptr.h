// Owners for the cairo objects pm keeps: each is released with its own
// destroy function when its owner goes.
#pragma once

#include <cairo.h>

#include <memory>

namespace pm {

struct CairoDone {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
struct SurfaceDone {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct RegionDone {
  void operator()(cairo_region_t* r) const { cairo_region_destroy(r); }
};
struct PatternDone {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};

using CairoPtr = std::unique_ptr<cairo_t, CairoDone>;
using SurfacePtr = std::unique_ptr<cairo_surface_t, SurfaceDone>;
using RegionPtr = std::unique_ptr<cairo_region_t, RegionDone>;
using PatternPtr = std::unique_ptr<cairo_pattern_t, PatternDone>;

}  // namespace pm
