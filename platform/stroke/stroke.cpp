#include "stroke/stroke.h"

#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/owner.h"
#include "core/runtime.h"

namespace tl::stroke {

namespace {

// The last stroke's input and area.
struct LastStroke {
  Path path;
  StrokeStyle style;
  std::optional<BoxD> seen;
  std::optional<Path> area;
};

// The process's GEOS context and the last stroke, owned by the runtime.
struct Context {
  GEOSContextHandle_t handle = GEOS_init_r();
  std::optional<LastStroke> last;
  ~Context() { GEOS_finish_r(handle); }
};

Context& context() { return Runtime::get().use<Context>(); }
GEOSContextHandle_t geos() { return context().handle; }

using GeomPtr = OwnedIn<GEOSGeometry, GEOSContextHandle_t, GEOSGeom_destroy_r>;
using ParamsPtr = OwnedIn<GEOSBufferParams, GEOSContextHandle_t, GEOSBufferParams_destroy_r>;

int geos_cap(LineEnd end) {
  switch (end) {
    case LineEnd::Flat: return GEOSBUF_CAP_FLAT;
    case LineEnd::Square: return GEOSBUF_CAP_SQUARE;
    case LineEnd::Round: return GEOSBUF_CAP_ROUND;
  }
  return GEOSBUF_CAP_FLAT;
}

int geos_join(LineJoin join) {
  switch (join) {
    case LineJoin::Bevel: return GEOSBUF_JOIN_BEVEL;
    case LineJoin::Round: return GEOSBUF_JOIN_ROUND;
    case LineJoin::Mitre: return GEOSBUF_JOIN_MITRE;
  }
  return GEOSBUF_JOIN_BEVEL;
}

// GEOS knows a figure is closed only by its ends meeting, and takes any
// line whose ends meet, with at least four points, for a ring (joins all
// round, no ends). So an open figure that comes back to its start has its
// last point pulled back a millionth of a pel, and a closed one of only two
// points gets its middle as a third.
std::vector<PointD> points_for_geos(const Polyline& l) {
  std::vector<PointD> pts = l.points;
  if (pts.size() == 1) pts.push_back(pts[0]);  // a dot
  const PointD a = pts.front(), b = pts.back();
  bool ends_meet = a.x == b.x && a.y == b.y;
  if (l.closed && pts.size() == 3) {
    PointD m{(pts[0].x + pts[1].x) / 2, (pts[0].y + pts[1].y) / 2};
    pts.insert(pts.begin() + 1, m);
  } else if (!l.closed && ends_meet && pts.size() > 2) {
    const PointD& prev = pts[pts.size() - 2];
    double len = std::hypot(prev.x - b.x, prev.y - b.y);
    if (len > 0) pts.back() = {b.x + (prev.x - b.x) * 1e-6 / len, b.y + (prev.y - b.y) * 1e-6 / len};
  }
  return pts;
}

GeomPtr make_lines(const std::vector<Polyline>& lines) {
  GEOSContextHandle_t ctx = geos();
  std::vector<GEOSGeometry*> parts;
  std::vector<double> buf;
  for (const Polyline& l : lines) {
    buf.clear();
    for (const PointD& p : points_for_geos(l)) buf.insert(buf.end(), {p.x, p.y});
    GEOSCoordSequence* seq = GEOSCoordSeq_copyFromBuffer_r(ctx, buf.data(), unsigned(buf.size() / 2), 0, 0);
    GEOSGeometry* g = seq ? GEOSGeom_createLineString_r(ctx, seq) : nullptr;
    if (g) parts.push_back(g);
  }
  GEOSGeometry* all = GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, parts.data(), unsigned(parts.size()));
  if (!all)  // the collection takes its parts only when it is made
    for (GEOSGeometry* g : parts) GEOSGeom_destroy_r(ctx, g);
  return GeomPtr(all, {ctx});
}

// Appends one ring as a closed figure, turned to the wanted orientation.
void add_ring(const GEOSGeometry* ring, bool ccw, Path* out) {
  GEOSContextHandle_t ctx = geos();
  const GEOSCoordSequence* seq = GEOSGeom_getCoordSeq_r(ctx, ring);
  unsigned n = 0;
  if (!seq || !GEOSCoordSeq_getSize_r(ctx, seq, &n) || n < 4) return;
  std::vector<double> buf(size_t(n) * 2);
  if (!GEOSCoordSeq_copyToBuffer_r(ctx, seq, buf.data(), 0, 0)) return;
  std::vector<PointD> pts;
  for (unsigned i = 0; i + 1 < n; ++i) pts.push_back({buf[2 * i], buf[2 * i + 1]});  // last repeats the first
  double area2 = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const PointD& a = pts[i];
    const PointD& b = pts[(i + 1) % pts.size()];
    area2 += a.x * b.y - b.x * a.y;
  }
  if ((area2 > 0) != ccw) std::reverse(pts.begin(), pts.end());
  out->move_to(pts[0]);
  for (size_t i = 1; i < pts.size(); ++i) out->line_to(pts[i]);
  out->close();
}

// The area, computed.
std::optional<Path> buffer(const Path& path, const StrokeStyle& style, const BoxD* seen) {
  Path out;
  std::vector<Polyline> lines = flatten(path, kFlatness);
  // Past the reach nothing of the line's area can come into sight: the
  // parts cut away there, and the ends the cuts make, all lie beyond it.
  if (seen) lines = clip(lines, seen->grown(reach(style)));
  if (lines.empty() || style.width <= 0) return out;

  GEOSContextHandle_t ctx = geos();
  GeomPtr input = make_lines(lines);
  ParamsPtr params(GEOSBufferParams_create_r(ctx), {ctx});
  if (!input || !params) return std::nullopt;

  double radius = style.width / 2;
  // Round ends and joins: enough pieces per quarter circle that none strays
  // more than the flatness from the arc.
  double step = radius > kFlatness ? 2 * std::acos(1 - kFlatness / radius) : M_PI / 2;
  int quadrant = std::clamp(int(std::ceil(M_PI / 2 / step)), 2, 64);
  GEOSBufferParams_setEndCapStyle_r(ctx, params.get(), geos_cap(style.end));
  GEOSBufferParams_setJoinStyle_r(ctx, params.get(), geos_join(style.join));
  GEOSBufferParams_setMitreLimit_r(ctx, params.get(), kMitreLimit);
  GEOSBufferParams_setQuadrantSegments_r(ctx, params.get(), quadrant);

  GeomPtr area(GEOSBufferWithParams_r(ctx, input.get(), params.get(), radius), {ctx});
  if (!area) return std::nullopt;
  int n = GEOSGetNumGeometries_r(ctx, area.get());
  for (int i = 0; i < n; ++i) {
    const GEOSGeometry* poly = GEOSGetGeometryN_r(ctx, area.get(), i);
    if (!poly || GEOSGeomTypeId_r(ctx, poly) != GEOS_POLYGON || GEOSisEmpty_r(ctx, poly) == 1) continue;
    add_ring(GEOSGetExteriorRing_r(ctx, poly), true, &out);
    int holes = GEOSGetNumInteriorRings_r(ctx, poly);
    for (int h = 0; h < holes; ++h) add_ring(GEOSGetInteriorRingN_r(ctx, poly, h), false, &out);
  }
  return out;
}

}  // namespace

double reach(const StrokeStyle& style) {
  // A mitre is cut at the limit, its corners a little further out; a
  // square end's corners lie half a width times the root of two away.
  return style.width / 2 * (style.join == LineJoin::Mitre ? kMitreLimit + 1 : 2);
}

std::optional<Path> stroke_area(const Path& path, const StrokeStyle& style, const BoxD* seen) {
  std::optional<LastStroke>& last = context().last;
  const std::optional<BoxD> box = seen ? std::optional<BoxD>(*seen) : std::nullopt;
  if (!last || !(last->style == style && last->seen == box && last->path == path))
    last = LastStroke{path, style, box, buffer(path, style, seen)};
  return last->area;
}

}  // namespace tl::stroke
