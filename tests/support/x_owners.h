// Owners for the Xlib objects the window tests hold. Include after
// display/driver.h and gtest, since Xlib's macros (Expose, None, Bool) clash
// with names there.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

#include "core/cairo_ptr.h"

namespace x_owners {

struct DisplayCloser {
  void operator()(Display* d) const { XCloseDisplay(d); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

struct XFreer {
  void operator()(void* p) const { XFree(p); }
};
template <typename T>
using XPtr = std::unique_ptr<T, XFreer>;

struct ImageDestroyer {
  void operator()(XImage* i) const { XDestroyImage(i); }
};
using ImagePtr = std::unique_ptr<XImage, ImageDestroyer>;

using tl::SurfacePtr;

}  // namespace x_owners
