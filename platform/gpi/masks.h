// Coverage masks of filled areas, kept across paints as glyph masks are: a
// repaint that fills the same area (a wide line's outline, a clip path)
// under the same transform and within the same visible rectangle takes
// its mask from here instead of rasterising the path again. The key is the
// whole path (every segment compared, not only a hash), its fill rule, the
// world-to-device matrix and that rectangle, so a changed path or state
// never finds a stale mask. Those used least recently go once together
// they hold more than a budget of bytes.
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

#include "core/cairo_ptr.h"
#include "core/geometry.h"

namespace tl::gpi {

class MaskCache {
 public:
  static constexpr bool kLeftAtExit = true;  // masks: memory alone
  static MaskCache& get();
  explicit MaskCache(size_t budget = size_t(16) << 20);

  // Fills `path` (in c's user space) with c's source under c's clip, as
  // cairo_fill would, through the path's coverage mask where the source is
  // a pattern or a group on an image; otherwise with cairo_fill itself.
  // c's path is left empty.
  void fill(cairo_t* c, const Path& path, FillRule rule);

  // Masks made (a miss) since the cache was made: tests and benchmarks.
  uint64_t made() const { return made_; }
  size_t bytes() const { return bytes_; }

 private:
  struct Key {
    std::vector<Segment> segments;
    FillRule rule;
    double matrix[6];
    cairo_rectangle_int_t area;
    uint64_t hash;
  };
  struct Entry {
    Key key;
    SurfacePtr mask;
    size_t bytes;
  };

  size_t budget_;
  size_t bytes_ = 0;
  uint64_t made_ = 0;
  std::list<Entry> entries_;  // most recently used first
};

}  // namespace tl::gpi
