// Owners for library objects: a unique_ptr whose deleter calls the
// library's own release function, so every cairo, FreeType, HarfBuzz,
// fontconfig, GEOS and X11 object has exactly one owner.
//   Owned<cairo_t, cairo_destroy>
//   OwnedIn<GEOSGeometry, GEOSContextHandle_t, GEOSGeom_destroy_r>  (released with a context)
#pragma once

#include <memory>

namespace tl {

template <auto Release>
struct Releaser {
  template <typename T>
  void operator()(T* p) const {
    Release(p);
  }
};

template <typename T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

// For libraries whose release function takes the context the object lives
// in first (a GEOS context, an X display).
template <typename Context, auto Release>
struct ReleaserIn {
  Context context{};
  template <typename T>
  void operator()(T* p) const {
    Release(context, p);
  }
};

template <typename T, typename Context, auto Release>
using OwnedIn = std::unique_ptr<T, ReleaserIn<Context, Release>>;

}  // namespace tl
