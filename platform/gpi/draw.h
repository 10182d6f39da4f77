// Lines, curves and boxes, and the uses of a finished path: outlining,
// filling, stroking as a wide line, turning into the outline of that line
// and clipping. Inside a path bracket lines, curves and boxes add to the
// path being defined; outside one they draw at once.
#pragma once

#include "core/geometry.h"
#include "gpi/ps.h"

// The stroker is gpi's own: the entry points above it see the style only
// as what stroke_style() returns.
namespace tl::stroke {
struct StrokeStyle;
}  // namespace tl::stroke

namespace tl::gpi {

// Paints the whole space in the background colour.
void erase(PresSpace& ps);

// Cosmetic lines are one pel wide, or two for any width above normal,
// whatever the transform.
double cosmetic_width(FIXED line_width);

// The wide-line style in force; the default end is flat, the default join
// bevelled, and a geometric width below one is drawn one world unit wide
// (the thinnest line), so a stroke and its modified path still coincide.
stroke::StrokeStyle stroke_style(const PresSpace& ps);

// Sets the current position; inside a bracket, starts a new figure there.
void move(PresSpace& ps, POINTL to);
// A straight line from the current position, which moves to its end.
void line(PresSpace& ps, POINTL to);
// Cubic curves from the current position, three points each (two control
// points, then the end); n is a multiple of 3.
void splines(PresSpace& ps, const POINTL* points, long n);
// The box between the current position and the corner, corners rounded by
// ellipses of full axes hround by vround, filled, outlined or both. The
// current position stays. A filled box covers the pels of both corners.
enum class BoxDraw { Fill, Outline, OutlineAndFill };
void box(PresSpace& ps, BoxDraw draw, POINTL corner, long hround, long vround);

// Fills a path with the current pattern and colour.
void fill_area(PresSpace& ps, const Path& path, FillRule rule);
// Draws a path with cosmetic lines in the current width and colour; with
// `close`, open figures are closed first.
void outline(PresSpace& ps, const Path& path, bool close);

// The path bracket. begin fails inside a bracket, end outside one.
bool begin_path(PresSpace& ps);
bool end_path(PresSpace& ps);

// Each of these needs the finished path and fails without it (or inside a
// bracket), drawing nothing. All but modify use the path up.
bool outline_path(PresSpace& ps);
bool fill_path(PresSpace& ps, FillRule rule);
bool stroke_path(PresSpace& ps);
bool modify_path(PresSpace& ps);
// The path becomes the clip path, replacing the clip paths in force or
// intersected with them.
enum class ClipMode { Replace, Intersect };
bool set_clip_path(PresSpace& ps, FillRule rule, ClipMode mode);
void reset_clip_path(PresSpace& ps);

}  // namespace tl::gpi
