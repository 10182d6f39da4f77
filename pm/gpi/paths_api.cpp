// Graphics entry points for lines, areas, patterns and paths: check the
// handle and arguments, call the engine, record the call in the trace.
#include "gpi/draw.h"
#include "gpi/pattern.h"
#include "gpi/ps.h"
#include "pm/pm.h"
#include "trace/trace.h"

using pm::gpi::find_ps;
using pm::gpi::lookup_ps;
using pm::gpi::PresSpace;
namespace gpi = pm::gpi;
namespace trace = pm::trace;

namespace {

// The one path there is.
constexpr LONG kPathId = 1;

// Callers pass the masked option bits straight in; any nonzero value becomes true.
cairo_fill_rule_t fill_rule(bool winding) { return winding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD; }

}  // namespace

BOOL GpiSetPattern(HPS hps, LONG lPatternSymbol) {
  // The trace line takes its place among nested calls when constructed and is completed when it
  // goes out of scope, so it stands before all other work. An exit that set no result would be
  // traced as "?".
  trace::Line t("GpiSetPattern");
  t.arg(lPatternSymbol);
  PresSpace* ps = find_ps(hps);
  if (!ps || !gpi::pattern_known(lPatternSymbol)) return t.ret(FALSE);
  // Reached only for a known symbol, so a refused call leaves the pattern in force.
  ps->pattern = lPatternSymbol;
  return t.ret(TRUE);
}

BOOL GpiSetLineWidth(HPS hps, FIXED fxLineWidth) {
  trace::Line t("GpiSetLineWidth");
  t.arg(trace::fixed(fxLineWidth));
  PresSpace* ps = find_ps(hps);
  if (!ps || fxLineWidth < 0) return t.ret(FALSE);
  // The default is resolved here, so a reader of line_width needs no case for it.
  ps->line_width = fxLineWidth == LINEWIDTH_DEFAULT ? LINEWIDTH_NORMAL : fxLineWidth;
  return t.ret(TRUE);
}

BOOL GpiSetLineWidthGeom(HPS hps, LONG lLineWidth) {
  trace::Line t("GpiSetLineWidthGeom");
  t.arg(lLineWidth);
  PresSpace* ps = find_ps(hps);
  if (!ps || lLineWidth < 0) return t.ret(FALSE);
  // A whole number, not a FIXED: 3 is stored as 3, while a line_width of 1.5 is held as 98304.
  // Zero is accepted.
  ps->line_width_geom = lLineWidth;
  return t.ret(TRUE);
}

BOOL GpiSetLineEnd(HPS hps, LONG lLineEnd) {
  trace::Line t("GpiSetLineEnd");
  t.arg(lLineEnd);
  PresSpace* ps = find_ps(hps);
  // The range test relies on the constants being consecutive. LINEEND_DEFAULT is stored as given,
  // unlike the default line width, so whatever reads line_end must handle it.
  if (!ps || lLineEnd < LINEEND_DEFAULT || lLineEnd > LINEEND_ROUND) return t.ret(FALSE);
  ps->line_end = lLineEnd;
  return t.ret(TRUE);
}

BOOL GpiSetLineJoin(HPS hps, LONG lLineJoin) {
  trace::Line t("GpiSetLineJoin");
  t.arg(lLineJoin);
  PresSpace* ps = find_ps(hps);
  if (!ps || lLineJoin < LINEJOIN_DEFAULT || lLineJoin > LINEJOIN_MITRE) return t.ret(FALSE);
  ps->line_join = lLineJoin;
  return t.ret(TRUE);
}

BOOL GpiMove(HPS hps, const POINTL* pptlPoint) {
  trace::Line t("GpiMove");
  if (pptlPoint) t.arg(trace::point(*pptlPoint));
  // lookup_ps first settles the end of text left pending; otherwise that end could be worked out
  // later and replace the point set here.
  PresSpace* ps = lookup_ps(hps);
  if (!ps || !pptlPoint) return t.ret(FALSE);
  gpi::move(*ps, *pptlPoint);
  return t.ret(TRUE);
}

LONG GpiLine(HPS hps, const POINTL* pptlEndPoint) {
  trace::Line t("GpiLine");
  if (pptlEndPoint) t.arg(trace::point(*pptlEndPoint));
  // The line starts at the current position, so any pending end of text has to be settled before
  // drawing.
  PresSpace* ps = lookup_ps(hps);
  if (!ps || !pptlEndPoint) return t.ret(GPI_ERROR);
  gpi::line(*ps, *pptlEndPoint);
  return t.ret(GPI_OK);
}

LONG GpiPolySpline(HPS hps, LONG lCount, const POINTL* aptlPoints) {
  trace::Line t("GpiPolySpline");
  t.arg(lCount);
  if (aptlPoints && lCount > 0) t.arg(trace::points(aptlPoints, lCount));
  PresSpace* ps = lookup_ps(hps);
  // Three points to a curve: two control points and its end.
  if (!ps || !aptlPoints || lCount <= 0 || lCount % 3 != 0) return t.ret(GPI_ERROR);
  // The count is passed on in points, not curves: 6 means two curves, while 4 or 0 was refused
  // above.
  gpi::splines(*ps, aptlPoints, lCount);
  return t.ret(GPI_OK);
}

LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptlPoint, LONG lHRound, LONG lVRound) {
  trace::Line t("GpiBox");
  t.arg(lControl);
  if (pptlPoint) t.arg(trace::point(*pptlPoint));
  t.arg(lHRound).arg(lVRound);
  PresSpace* ps = lookup_ps(hps);
  if (!ps || !pptlPoint || lControl < DRO_FILL || lControl > DRO_OUTLINEFILL) return t.ret(GPI_ERROR);
  gpi::box(*ps, lControl, *pptlPoint, lHRound, lVRound);
  return t.ret(GPI_OK);
}

BOOL GpiBeginPath(HPS hps, LONG lPath) {
  trace::Line t("GpiBeginPath");
  t.arg(lPath);
  PresSpace* ps = find_ps(hps);
  if (!ps || lPath != kPathId) return t.ret(FALSE);
  // The engine decides whether a path can begin now; its refusal comes back as FALSE.
  return t.ret(gpi::begin_path(*ps) ? TRUE : FALSE);
}

BOOL GpiEndPath(HPS hps) {
  trace::Line t("GpiEndPath");
  PresSpace* ps = find_ps(hps);
  if (!ps) return t.ret(FALSE);
  return t.ret(gpi::end_path(*ps) ? TRUE : FALSE);
}

LONG GpiOutlinePath(HPS hps, LONG lPath, LONG lControl) {
  trace::Line t("GpiOutlinePath");
  t.arg(lPath).arg(lControl);
  PresSpace* ps = find_ps(hps);
  if (!ps || lPath != kPathId || lControl != 0) return t.ret(GPI_ERROR);
  return t.ret(gpi::outline_path(*ps) ? GPI_OK : GPI_ERROR);
}

LONG GpiFillPath(HPS hps, LONG lPath, LONG lOptions) {
  trace::Line t("GpiFillPath");
  t.arg(lPath).arg(lOptions);
  PresSpace* ps = find_ps(hps);
  // Boundaries are anti-aliased, so including or excluding them is one.
  if (!ps || lPath != kPathId || (lOptions & ~(FPATH_WINDING | FPATH_EXCL)) != 0) return t.ret(GPI_ERROR);
  // Only the winding bit reaches the engine. For two nested squares drawn in the same direction,
  // winding fills the inner one too, while even-odd leaves it as a hole.
  return t.ret(gpi::fill_path(*ps, fill_rule(lOptions & FPATH_WINDING)) ? GPI_OK : GPI_ERROR);
}

LONG GpiStrokePath(HPS hps, LONG lPath, ULONG flOptions) {
  trace::Line t("GpiStrokePath");
  t.arg(lPath).arg(long(flOptions));
  PresSpace* ps = find_ps(hps);
  if (!ps || lPath != kPathId || flOptions != 0) return t.ret(GPI_ERROR);
  return t.ret(gpi::stroke_path(*ps) ? GPI_OK : GPI_ERROR);
}

BOOL GpiModifyPath(HPS hps, LONG lPath, LONG lMode) {
  trace::Line t("GpiModifyPath");
  t.arg(lPath).arg(lMode);
  PresSpace* ps = find_ps(hps);
  if (!ps || lPath != kPathId || lMode != MPATH_STROKE) return t.ret(FALSE);
  return t.ret(gpi::modify_path(*ps) ? TRUE : FALSE);
}

BOOL GpiSetClipPath(HPS hps, LONG lPath, LONG lOptions) {
  trace::Line t("GpiSetClipPath");
  t.arg(lPath).arg(lOptions);
  PresSpace* ps = find_ps(hps);
  // The option bits are checked before the path number, so an unknown bit fails the reset form as
  // well.
  if (!ps || (lOptions & ~(SCP_WINDING | SCP_AND | SCP_EXCL)) != 0) return t.ret(FALSE);
  // Path 0 with SCP_RESET: no clip path any more.
  if (lPath == 0) {
    // A reset is refused while a path is being defined, and the options must equal SCP_RESET
    // exactly, with no other bit added.
    if (lOptions != SCP_RESET || ps->in_path) return t.ret(FALSE);
    gpi::reset_clip_path(*ps);
    return t.ret(TRUE);
  }
  if (lPath != kPathId) return t.ret(FALSE);
  // SCP_EXCL is accepted but not passed on; only the fill rule and the SCP_AND choice affect the
  // clip.
  return t.ret(gpi::set_clip_path(*ps, fill_rule(lOptions & SCP_WINDING), lOptions & SCP_AND) ? TRUE : FALSE);
}
