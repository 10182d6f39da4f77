// Where a presentation space paints: one cairo context on its target, in
// world coordinates, clipped to the update region and the clip paths. Two
// kinds of drawing are held back and painted together, which is both faster
// and truer to the geometry:
// - Under clip paths, everything is drawn into a group clipped to the clip
//   paths' bounding box (a rectangle, which cairo clips to cheaply), and
//   the clip paths are applied once, when the group is painted, instead of
//   to every stroke and fill. Pels on the clip's anti-aliased edge differ a
//   little from clipping each; no others.
// - Cosmetic lines and curves drawn one after another in the same colour
//   and width are kept as one path and stroked together, so the union of
//   neighbours is covered exactly instead of each pel they share being
//   covered partly twice, which leaves light seams.
// Whatever draws asks prepare_to_draw() for the context, which first paints
// the lines held back, so the order of drawing stays; flush() paints both,
// and the space calls it at the end of a paint and before its pels are read.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "core/cairo_ptr.h"
#include "core/geometry.h"

namespace tl::gpi {

// A clip path in world coordinates with its fill rule; the clip is the
// intersection of those in force.
struct ClipArea {
  Path path;
  FillRule rule = FillRule::Alternate;
};

class Canvas {
 public:
  // update: the area output is limited to, in pixels (null: all of target).
  Canvas(cairo_surface_t* target, int height, const cairo_region_t* update);

  // Makes ready to draw and returns the context to draw with: paints the
  // lines held back and, under clip paths, opens the clip group it draws
  // into.
  cairo_t* prepare_to_draw();
  // World to device pixels: y up, a world point at a pixel's centre. The
  // context draws through it; text drawn from glyph masks places them with
  // it.
  cairo_matrix_t world_to_device() const;

  // The area output is limited to, in pixels; null for all of the target.
  const cairo_region_t* update() const { return update_.get(); }

  const std::vector<ClipArea>& clip() const { return clip_; }
  // Replaces the clip paths in force; what was drawn under the old ones is
  // painted first.
  void set_clip(std::vector<ClipArea> paths);

  // A cosmetic figure, stroked width pels wide in rgb with square ends and
  // round joins: added to the lines held back, which are painted first when
  // their colour or width differs or the figure goes on from their end.
  void add_line(const Path& figure, uint32_t rgb, double width);

  // Paints the lines held back and the clip group.
  void flush();

 private:
  CairoPtr cr_;
  RegionPtr update_;
  int height_;
  std::vector<ClipArea> clip_;
  BoxD shown_;            // where drawing can show, world coordinates
  bool grouped_ = false;  // a clip group is open
  Path lines_;
  uint32_t lines_rgb_ = 0;
  double lines_width_ = 1;

  bool goes_on(const Path& figure) const;
  void flush_lines();
  void open_group();
  void close_group();
};

}  // namespace tl::gpi
