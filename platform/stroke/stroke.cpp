#include "stroke/stroke.h"

#include <dlfcn.h>
#include <geos_c.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "core/fatal.h"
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
  bool to_reach = false;  // right as far as the reach, not only in `seen`
};

// The GEOS functions the stroker calls. They are looked up when the first
// wide line is stroked, in the library loaded then: a program that strokes
// none does not load GEOS at all (a C++ library whose loading and
// relocation would cost every launch about a millisecond).
// clang-format off
#define TL_GEOS_FUNCTIONS(X) \
  X(GEOSArea_r) \
  X(GEOSBufferParams_create_r) \
  X(GEOSBufferParams_destroy_r) \
  X(GEOSBufferParams_setEndCapStyle_r) \
  X(GEOSBufferParams_setJoinStyle_r) \
  X(GEOSBufferParams_setMitreLimit_r) \
  X(GEOSBufferParams_setQuadrantSegments_r) \
  X(GEOSBufferWithParams_r) \
  X(GEOSClipByRect_r) \
  X(GEOSCoordSeq_copyFromBuffer_r) \
  X(GEOSCoordSeq_copyToBuffer_r) \
  X(GEOSCoordSeq_getSize_r) \
  X(GEOSGeomTypeId_r) \
  X(GEOSGeom_clone_r) \
  X(GEOSGeom_createCollection_r) \
  X(GEOSGeom_createLineString_r) \
  X(GEOSGeom_createLinearRing_r) \
  X(GEOSGeom_createPolygon_r) \
  X(GEOSGeom_createRectangle_r) \
  X(GEOSGeom_destroy_r) \
  X(GEOSGeom_getCoordSeq_r) \
  X(GEOSGetExteriorRing_r) \
  X(GEOSGetGeometryN_r) \
  X(GEOSGetInteriorRingN_r) \
  X(GEOSGetNumCoordinates_r) \
  X(GEOSGetNumGeometries_r) \
  X(GEOSGetNumInteriorRings_r) \
  X(GEOSIntersection_r) \
  X(GEOSUnion_r) \
  X(GEOS_finish_r) \
  X(GEOS_init_r) \
  X(GEOSisEmpty_r)
// clang-format on

// The loaded library's functions, owned by the runtime. The library stays
// loaded until the process ends, which its own statics expect.
struct Geos {
// The member is named after the function it points to.
#define TL_GEOS_POINTER(name) decltype(&::name) name = nullptr;  // NOLINT(bugprone-macro-parentheses)
  TL_GEOS_FUNCTIONS(TL_GEOS_POINTER)
#undef TL_GEOS_POINTER
  Geos() {
    void* lib = dlopen(TYPELAB_GEOS_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (!lib) fatal(std::string("cannot stroke a wide line: ") + dlerror());
#define TL_GEOS_BIND(name)                                      \
  (name) = reinterpret_cast<decltype(name)>(dlsym(lib, #name)); \
  if (!(name)) fatal("cannot stroke a wide line: " TYPELAB_GEOS_LIBRARY " has no " #name);
    TL_GEOS_FUNCTIONS(TL_GEOS_BIND)
#undef TL_GEOS_BIND
  }
};

// The process's GEOS context and the last stroke, owned by the runtime.
struct Context {
  const Geos& api = Runtime::get().use<Geos>();
  GEOSContextHandle_t handle = api.GEOS_init_r();
  std::optional<LastStroke> last;
  ~Context() { api.GEOS_finish_r(handle); }
};

Context& context() { return Runtime::get().use<Context>(); }
const Geos& api() { return context().api; }
GEOSContextHandle_t geos() { return context().handle; }

void destroy_geometry(GEOSContextHandle_t ctx, GEOSGeometry* g) { api().GEOSGeom_destroy_r(ctx, g); }
void destroy_params(GEOSContextHandle_t ctx, GEOSBufferParams* p) { api().GEOSBufferParams_destroy_r(ctx, p); }

using GeomPtr = OwnedIn<GEOSGeometry, GEOSContextHandle_t, destroy_geometry>;
using ParamsPtr = OwnedIn<GEOSBufferParams, GEOSContextHandle_t, destroy_params>;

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
    GEOSCoordSequence* seq = api().GEOSCoordSeq_copyFromBuffer_r(ctx, buf.data(), unsigned(buf.size() / 2), 0, 0);
    GEOSGeometry* g = seq ? api().GEOSGeom_createLineString_r(ctx, seq) : nullptr;
    if (g) parts.push_back(g);
  }
  GEOSGeometry* all =
      api().GEOSGeom_createCollection_r(ctx, GEOS_MULTILINESTRING, parts.data(), unsigned(parts.size()));
  if (!all)  // the collection takes its parts only when it is made
    for (GEOSGeometry* g : parts) api().GEOSGeom_destroy_r(ctx, g);
  return GeomPtr(all, {ctx});
}

// Appends one ring as a closed figure, turned to the wanted orientation.
void add_ring(const GEOSGeometry* ring, bool ccw, Path* out) {
  GEOSContextHandle_t ctx = geos();
  const GEOSCoordSequence* seq = api().GEOSGeom_getCoordSeq_r(ctx, ring);
  unsigned n = 0;
  if (!seq || !api().GEOSCoordSeq_getSize_r(ctx, seq, &n) || n < 4) return;
  std::vector<double> buf(size_t(n) * 2);
  if (!api().GEOSCoordSeq_copyToBuffer_r(ctx, seq, buf.data(), 0, 0)) return;
  std::vector<PointD> pts;
  for (size_t i = 0; i + 1 < n; ++i) pts.push_back({buf[2 * i], buf[2 * i + 1]});  // last repeats the first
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

GeomPtr make_line(const std::vector<PointD>& pts) {
  GEOSContextHandle_t ctx = geos();
  std::vector<double> buf;
  for (const PointD& p : pts) buf.insert(buf.end(), {p.x, p.y});
  GEOSCoordSequence* seq = api().GEOSCoordSeq_copyFromBuffer_r(ctx, buf.data(), unsigned(buf.size() / 2), 0, 0);
  return GeomPtr(seq ? api().GEOSGeom_createLineString_r(ctx, seq) : nullptr, {ctx});
}

GeomPtr make_polygon(const std::vector<PointD>& corners) {
  GEOSContextHandle_t ctx = geos();
  std::vector<double> buf;
  for (const PointD& p : corners) buf.insert(buf.end(), {p.x, p.y});
  buf.insert(buf.end(), {corners[0].x, corners[0].y});
  GEOSCoordSequence* seq = api().GEOSCoordSeq_copyFromBuffer_r(ctx, buf.data(), unsigned(buf.size() / 2), 0, 0);
  GEOSGeometry* ring = seq ? api().GEOSGeom_createLinearRing_r(ctx, seq) : nullptr;
  return GeomPtr(ring ? api().GEOSGeom_createPolygon_r(ctx, ring, nullptr, 0) : nullptr, {ctx});
}

// Buffer parameters for a style, with the end given.
ParamsPtr make_params(const StrokeStyle& style, LineEnd end) {
  GEOSContextHandle_t ctx = geos();
  ParamsPtr params(api().GEOSBufferParams_create_r(ctx), {ctx});
  if (!params) return params;
  const double radius = style.width / 2;
  // Round ends and joins: enough pieces per quadrant that none strays more
  // than the flatness from the arc.
  double step = radius > kFlatness ? 2 * std::acos(1 - kFlatness / radius) : M_PI / 2;
  int quadrant = std::clamp(int(std::ceil(M_PI / 2 / step)), 2, 64);
  api().GEOSBufferParams_setEndCapStyle_r(ctx, params.get(), geos_cap(end));
  api().GEOSBufferParams_setJoinStyle_r(ctx, params.get(), geos_join(style.join));
  api().GEOSBufferParams_setMitreLimit_r(ctx, params.get(), kMitreLimit);
  api().GEOSBufferParams_setQuadrantSegments_r(ctx, params.get(), quadrant);
  return params;
}

// A figure of more segments than this is buffered in runs of this many:
// few enough that a run crossing itself at every segment costs little.
constexpr size_t kRun = 8;

// The most points the unions of pieces may be given and make in all.
constexpr size_t kMostUnionWork = 300000;

// The area of a wide line, seen through a box, built piece by piece: each
// run of kRun segments of a figure (neighbouring runs share a segment, so
// each join lies inside one run) is buffered with flat ends, which lie
// inside the line's area; a figure's own ends are the style's end on its
// first and last segment, cut off behind the figure's tip. Each piece is
// cut to the box, and the cut pieces are united. Buffering the whole line
// at once costs time growing with the square of its points where its bands
// overlap (a line much wider than the box, or a path modified twice);
// cut to the box, the pieces are simple, and once one of them covers the
// box the rest need not be looked at.
//
// With a wider box as well, each piece is cut to both, and the wider cut
// kept until its pieces pass `limit` points (too_many() then says so): the
// line is buffered once whichever of the two areas is used.
class Pieces {
 public:
  Pieces(const StrokeStyle& style, const BoxD& box, const BoxD* wider = nullptr, size_t limit = SIZE_MAX)
      : ctx_(geos()),
        limit_(limit),
        style_(style),
        flat_(make_params(style, LineEnd::Flat)),
        ended_(make_params(style, style.end)),
        seen_(make_cut(box)) {
    if (wider) wider_ = make_cut(*wider);
  }

  bool ok() const { return !failed_ && flat_ && ended_ && seen_.geom && (!wider_ || wider_->geom); }
  bool too_many() const { return wider_ && !wider_->live; }
  bool done() const { return failed_ || (wider_ && wider_->live ? wider_->covered : seen_.covered); }

  void add_figure(const Polyline& figure) {
    const std::vector<PointD> pts = points_for_geos(figure);
    const size_t segments = pts.size() - 1;
    if (segments <= kRun) {
      add(buffer_line(pts, ended_));
      return;
    }
    const bool ring = pts.size() >= 4 && pts.front().x == pts.back().x && pts.front().y == pts.back().y;
    for (size_t start = 0; start < segments && !done(); start += kRun) {
      const size_t end = std::min(start + kRun + 1, segments);
      std::vector<PointD> run(pts.begin() + long(start), pts.begin() + long(end) + 1);
      if (ring && end == segments) run.push_back(pts[1]);  // the join where the ring starts
      add(buffer_line(run, flat_));
    }
    if (!ring && style_.end != LineEnd::Flat) {
      add_end(pts.front(), pts.begin() + 1, pts.end());
      add_end(pts.back(), pts.rbegin() + 1, pts.rend());
    }
  }

  // The pieces, united or (for a fill with the winding rule, where
  // overlaps do not count) as they are; the whole box once it is covered.
  // Their union is taken as far as bounded work allows: where a union would
  // be given or hold more than `most_points` points, or the unions more
  // than kMostUnionWork in all (narrow lines crossing each other many times
  // leave as many small holes), the areas united so far are kept side by
  // side, overlapping. Either way the area is right for the winding rule.
  // The wider area while it is kept, else the one seen through the box.
  GeomPtr area(bool unite, size_t most_points = SIZE_MAX) {
    Cut& cut = wider_ && wider_->live ? *wider_ : seen_;
    if (cut.covered) return GeomPtr(api().GEOSGeom_clone_r(ctx_, cut.geom.get()), {ctx_});
    std::vector<GeomPtr>& pieces_ = cut.pieces;
    std::vector<GeomPtr> parts;
    if (unite && !pieces_.empty()) {
      work_left_ = kMostUnionWork;
      parts = unite_range(pieces_, 0, pieces_.size(), most_points);
      if (failed_) return GeomPtr(nullptr, {ctx_});
      if (parts.size() == 1) return std::move(parts[0]);
    } else {
      parts = std::move(pieces_);
    }
    std::vector<GEOSGeometry*> raw;
    for (GeomPtr& p : parts) raw.push_back(p.release());
    GeomPtr all(api().GEOSGeom_createCollection_r(ctx_, GEOS_GEOMETRYCOLLECTION, raw.data(), unsigned(raw.size())),
                {ctx_});
    if (!all)
      for (GEOSGeometry* g : raw) api().GEOSGeom_destroy_r(ctx_, g);
    return all;
  }

 private:
  // The pieces cut to one box.
  struct Cut {
    BoxD box;
    GeomPtr geom;
    std::vector<GeomPtr> pieces;
    size_t vertices = 0;
    bool covered = false, live = true;
  };

  Cut make_cut(const BoxD& box) const {
    return Cut{box, GeomPtr(api().GEOSGeom_createRectangle_r(ctx_, box.x0, box.y0, box.x1, box.y1), {ctx_}), {}};
  }

  GeomPtr buffer_line(const std::vector<PointD>& pts, const ParamsPtr& params) {
    GeomPtr line = make_line(pts);
    if (!line) return line;
    return GeomPtr(api().GEOSBufferWithParams_r(ctx_, line.get(), params.get(), style_.width / 2), {ctx_});
  }

  // The end at `tip`, whose figure goes on through the points from `next`:
  // the style's end on the first segment of some length, behind the tip.
  template <typename It>
  void add_end(PointD tip, It next, It last) {
    while (next != last && next->x == tip.x && next->y == tip.y) ++next;
    if (next == last) return;
    const double len = std::hypot(next->x - tip.x, next->y - tip.y);
    const PointD d{(next->x - tip.x) / len, (next->y - tip.y) / len}, n{-d.y, d.x};
    const double far = style_.width * 2 + 4;
    const PointD a{tip.x + n.x * far, tip.y + n.y * far}, b{tip.x - n.x * far, tip.y - n.y * far};
    GeomPtr behind = make_polygon({a, b, {b.x - d.x * far, b.y - d.y * far}, {a.x - d.x * far, a.y - d.y * far}});
    GeomPtr band = buffer_line({tip, *next}, ended_);
    if (!behind || !band) {
      failed_ = true;
      return;
    }
    add(GeomPtr(api().GEOSIntersection_r(ctx_, band.get(), behind.get()), {ctx_}));
  }

  void add(GeomPtr g) {
    if (!g) {
      failed_ = true;
      return;
    }
    if (wider_ && wider_->live) {
      add_cut(g, &*wider_);
      if (wider_->vertices > limit_) {
        wider_->live = false;
        wider_->pieces.clear();
      }
    }
    add_cut(g, &seen_);
  }

  void add_cut(const GeomPtr& g, Cut* to) {
    if (to->covered) return;
    const BoxD& b = to->box;
    GeomPtr cut(api().GEOSClipByRect_r(ctx_, g.get(), b.x0, b.y0, b.x1, b.y1), {ctx_});
    if (!cut) {
      failed_ = true;
      return;
    }
    if (api().GEOSisEmpty_r(ctx_, cut.get()) == 1) return;
    double area = 0;
    const double whole = (b.x1 - b.x0) * (b.y1 - b.y0);
    if (api().GEOSArea_r(ctx_, cut.get(), &area) && area >= whole * (1 - 1e-12)) to->covered = true;
    to->vertices += size_t(std::max(0, api().GEOSGetNumCoordinates_r(ctx_, cut.get())));
    to->pieces.push_back(std::move(cut));
  }

  // The pieces from lo to hi united, neighbours first and halves before
  // their whole as a cascaded union goes: one area, or where a union would
  // pass the limits, the areas of its halves side by side.
  std::vector<GeomPtr> unite_range(std::vector<GeomPtr>& pieces, size_t lo, size_t hi, size_t most) {
    std::vector<GeomPtr> out;
    if (hi - lo == 1) {
      out.push_back(std::move(pieces[lo]));
      return out;
    }
    const size_t mid = lo + (hi - lo) / 2;
    std::vector<GeomPtr> a = unite_range(pieces, lo, mid, most), b = unite_range(pieces, mid, hi, most);
    if (a.size() == 1 && b.size() == 1 && !failed_) {
      // Each union costs about the points it is given and makes (the more
      // its inputs cross, the more it makes): they count against the work
      // the unions may take in all, which so stays bounded.
      const size_t given = points(a[0]) + points(b[0]);
      if (given <= most && given <= work_left_) {
        work_left_ -= given;
        GeomPtr u(api().GEOSUnion_r(ctx_, a[0].get(), b[0].get()), {ctx_});
        if (!u) failed_ = true;
        const size_t made = u ? points(u) : 0;
        work_left_ -= std::min(made, work_left_);
        if (u && made <= most) {
          out.push_back(std::move(u));
          return out;
        }
      }
    }
    for (std::vector<GeomPtr>* half : {&a, &b})
      for (GeomPtr& g : *half) out.push_back(std::move(g));
    return out;
  }

  size_t points(const GeomPtr& g) const { return size_t(std::max(0, api().GEOSGetNumCoordinates_r(ctx_, g.get()))); }

  GEOSContextHandle_t ctx_;
  size_t limit_;
  StrokeStyle style_;
  ParamsPtr flat_, ended_;
  Cut seen_;
  std::optional<Cut> wider_;
  size_t work_left_ = 0;
  bool failed_ = false;
};

// How many pairs of segments may overlap in a line buffered whole. GEOS
// nodes every band's edges against every other's it meets, so a line that
// crosses itself many times costs time and memory growing with its
// crossings; past this many, the line is buffered in pieces.
constexpr size_t kMostPairs = 20000;

// Whether more than `most` pairs of the line's segments come within reach
// of each other, counted on a grid of cells at least the reach wide: each
// segment is entered in the cells round the points along it, and meets the
// segments entered in those cells before it (a pair sharing several cells
// counts for each, as its overlap is larger). Neighbours along a figure
// count too, so a line of many short segments counts as crowded as well.
bool crowded(const std::vector<Polyline>& lines, double reach, const BoxD& box, size_t most) {
  constexpr int kCells = 256;  // on the box's larger side
  const double side = std::max(box.x1 - box.x0, box.y1 - box.y0);
  const double cell = std::max({reach, side / kCells, 1e-9});
  const int nx = std::min(kCells, int((box.x1 - box.x0) / cell) + 1);
  const int ny = std::min(kCells, int((box.y1 - box.y0) / cell) + 1);
  std::vector<uint32_t> count(size_t(nx) * size_t(ny)), stamp(count.size(), 0);
  size_t pairs = 0;
  uint32_t id = 0;
  auto enter = [&](double x, double y) {
    const int cx = int(std::floor((x - box.x0) / cell)), cy = int(std::floor((y - box.y0) / cell));
    for (int j = std::max(cy - 1, 0); j <= std::min(cy + 1, ny - 1); ++j)
      for (int i = std::max(cx - 1, 0); i <= std::min(cx + 1, nx - 1); ++i) {
        const size_t at = size_t(j) * size_t(nx) + size_t(i);
        if (stamp[at] == id) continue;
        stamp[at] = id;
        pairs += count[at]++;
      }
  };
  for (const Polyline& l : lines)
    for (size_t k = 0; k + 1 < l.points.size(); ++k) {
      ++id;
      const PointD a = l.points[k], b = l.points[k + 1];
      const int steps = int(std::min(4.0 * kCells, std::ceil(std::hypot(b.x - a.x, b.y - a.y) / cell * 2)));
      for (int s = 0; s <= steps; ++s) {
        const double t = steps ? double(s) / steps : 0;
        enter(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
      }
      if (pairs > most) return true;
    }
  return false;
}

// Whether the line is buffered in pieces: where it is wide for the box it is
// seen through, has very many points there, or crosses itself many times.
bool in_pieces(const std::vector<Polyline>& lines, const StrokeStyle& style, const BoxD& seen) {
  if (style.width * 2 > std::max(seen.x1 - seen.x0, seen.y1 - seen.y0)) return true;
  size_t points = 0;
  for (const Polyline& l : lines) points += l.points.size();
  if (points > 100000) return true;
  return crowded(lines, reach(style), seen.grown(reach(style)), kMostPairs);
}

// The most points the pieces of an outline kept as far as the reach may
// have, and the most the pieces united at each step of their union may
// have: uniting costs time growing faster than their number.
constexpr size_t kMostKeptPoints = 100000;
constexpr size_t kMostUnitedPoints = 20000;

// The pieces of the line seen through `box`, united when `unite` is set
// (no union holding more than kMostUnitedPoints). With `wider`, those seen
// through it instead while they hold at most kMostKeptPoints points;
// *to_wider says which.
GeomPtr buffer_in_pieces(const std::vector<Polyline>& lines, const StrokeStyle& style, const BoxD& box,
                         const BoxD* wider, bool unite, bool* to_wider) {
  Pieces pieces(style, box, wider, kMostKeptPoints);
  for (const Polyline& l : lines) {
    if (!pieces.ok() || pieces.done()) break;
    pieces.add_figure(l);
  }
  *to_wider = wider && !pieces.too_many();
  GeomPtr area = pieces.area(unite, kMostUnitedPoints);
  if (!pieces.ok()) return GeomPtr(nullptr, {geos()});
  return area;
}

// Appends the polygons of a geometry, collections of them included, as
// closed figures.
void add_polygons(const GEOSGeometry* g, Path* out) {
  GEOSContextHandle_t ctx = geos();
  const int type = api().GEOSGeomTypeId_r(ctx, g);
  if (type == GEOS_POLYGON) {
    if (api().GEOSisEmpty_r(ctx, g) == 1) return;
    add_ring(api().GEOSGetExteriorRing_r(ctx, g), true, out);
    const int holes = api().GEOSGetNumInteriorRings_r(ctx, g);
    for (int h = 0; h < holes; ++h) add_ring(api().GEOSGetInteriorRingN_r(ctx, g, h), false, out);
  } else if (type == GEOS_MULTIPOLYGON || type == GEOS_GEOMETRYCOLLECTION) {
    const int n = api().GEOSGetNumGeometries_r(ctx, g);
    for (int i = 0; i < n; ++i)
      if (const GEOSGeometry* part = api().GEOSGetGeometryN_r(ctx, g, i)) add_polygons(part, out);
  }
}

// The area, computed; with *to_reach set when it is right as far as the
// reach round `seen`.
std::optional<Path> buffer(const Path& path, const StrokeStyle& style, const BoxD* seen, bool kept, bool* to_reach) {
  Path out;
  std::vector<Polyline> lines = flatten(path, kFlatness);
  // Past the reach nothing of the line's area can come into sight: the
  // parts cut away there, and the ends the cuts make, all lie beyond it.
  if (seen) lines = clip(lines, seen->grown(reach(style)));
  if (lines.empty() || style.width <= 0) return out;

  GEOSContextHandle_t ctx = geos();
  const double radius = style.width / 2;
  GeomPtr area(nullptr, {ctx});
  *to_reach = true;
  if (seen && in_pieces(lines, style, *seen)) {
    // A kept outline may be stroked again, and a stroke as wide then looks
    // as far as the reach; what is filled at once is seen in `seen` alone.
    // An outline whose pieces would be too many points as far as the reach
    // is right in `seen` alone. One whose union passes its bounds is the
    // areas united so far, side by side, right for the winding rule.
    const BoxD wider = seen->grown(reach(style));
    area = buffer_in_pieces(lines, style, *seen, kept ? &wider : nullptr, kept, to_reach);
  } else {
    GeomPtr input = make_lines(lines);
    ParamsPtr params = make_params(style, style.end);
    if (!input || !params) return std::nullopt;
    area = GeomPtr(api().GEOSBufferWithParams_r(ctx, input.get(), params.get(), radius), {ctx});
  }
  if (!area) return std::nullopt;
  add_polygons(area.get(), &out);
  return out;
}

}  // namespace

double reach(const StrokeStyle& style) {
  // A mitre is cut at the limit, its corners a little further out; a
  // square end's corners lie half a width times the root of two away.
  return style.width / 2 * (style.join == LineJoin::Mitre ? kMitreLimit + 1 : 2);
}

std::optional<Path> stroke_area(const Path& path, const StrokeStyle& style, const BoxD* seen, bool kept) {
  std::optional<LastStroke>& last = context().last;
  const std::optional<BoxD> box = seen ? std::optional<BoxD>(*seen) : std::nullopt;
  if (!last || !(last->style == style && last->seen == box && (last->to_reach || !kept) && last->path == path)) {
    bool to_reach = false;
    std::optional<Path> area = buffer(path, style, seen, kept, &to_reach);
    last = LastStroke{path, style, box, std::move(area), to_reach};
  }
  return last->area;
}

}  // namespace tl::stroke
