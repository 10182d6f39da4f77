// Wide geometric lines. One stroker serves both drawing a wide line and
// turning a path into the outline of that line, so the two always coincide.
// The geometry is GEOS's buffer operation: it offsets every figure by half
// the width with the requested ends and joins and returns the union of the
// bands, whose boundary has no loops or spikes where flattened curves turn.
#pragma once

#include <optional>

#include "core/geometry.h"

namespace tl::stroke {

enum class LineEnd { Flat, Square, Round };
enum class LineJoin { Bevel, Round, Mitre };

struct StrokeStyle {
  double width = 1;
  LineEnd end = LineEnd::Flat;
  LineJoin join = LineJoin::Bevel;
  bool operator==(const StrokeStyle&) const = default;
};

// Joins whose mitre would reach further than this many half widths from the
// vertex are cut square at that distance.
constexpr double kMitreLimit = 10.0;

// How closely curves and round ends and joins are followed, world units.
constexpr double kFlatness = 0.1;

// The area a wide line along every figure of the path covers, as closed
// figures: outer boundaries counter-clockwise (y up), holes clockwise, so
// either fill rule paints exactly the area. Open figures get the end at both
// tips, closed figures joins all round and no ends. Empty when the path
// draws nothing; nullopt when the geometry cannot be computed.
//
// With `seen`, only the area inside that box has to be right: the figures
// are cut where they leave the box grown by the line's reach (below), so the
// work follows what can be seen however far the path runs. Inside `seen`
// the area is exactly the whole line's; outside, its edge follows the cuts.
// A line wide for the box (half its larger side or more), with very many
// points in reach, or crossing itself many times there, is buffered in
// short pieces that are cut to the box, and the area ends at the box; the
// pieces are united only with `kept` (an outline that stays a path and may
// be stroked again), and then cut to the box grown by the reach instead, so
// that a stroke of the outline as wide as this one still sees all it needs.
// Their union is bounded in work: where it would cost more (many narrow
// crossing lines), the areas united so far are left side by side,
// overlapping, which only the winding rule fills as their area.
//
// The last area is kept: stroking the same path with the same style and box
// again (a path stroked, then built again and modified) costs no buffering.
std::optional<Path> stroke_area(const Path& path, const StrokeStyle& style, const BoxD* seen = nullptr,
                                bool kept = false);

// How far from its figures a wide line's area can reach: its half width, or
// more for the corners of square ends and for mitres, with room to spare.
double reach(const StrokeStyle& style);

}  // namespace tl::stroke
