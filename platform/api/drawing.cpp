// Entry points of the drawing attributes and of drawing lines, curves and
// boxes.
#include <cstdint>

#include "gpi/draw.h"
#include "gpi/pattern.h"
#include "gpi/ps.h"
#include "trace/trace.h"
#include "typelab/typelab.h"

using tl::gpi::kNoSpace;
using tl::gpi::lookup_ps;
using tl::gpi::PresSpace;
namespace gpi = tl::gpi;
namespace trace = tl::trace;
using tl::calls::Id;

BOOL GpiSetColor(HPS hps, LONG lColor) {
  trace::Line t(Id::GpiSetColor);
  t.uses(trace::Handle::Space, hps);
  t.arg(lColor);
  PresSpace* ps = lookup_ps(hps);
  uint32_t rgb;
  if (!ps) return t.refuse(FALSE, kNoSpace);
  // The lookup serves only as a test that the colour exists: rgb is dropped, and the space keeps
  // the colour's number, not its RGB value.
  if (!gpi::color_rgb(lColor, &rgb)) return t.refuse(FALSE, "no colour " + std::to_string(lColor) + " in the table");
  ps->color = lColor;
  return t.ret(TRUE);
}

BOOL GpiSetPattern(HPS hps, LONG lPatternSymbol) {
  trace::Line t(Id::GpiSetPattern);
  t.uses(trace::Handle::Space, hps);
  t.arg(lPatternSymbol);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  // Checked before the store, so a refused symbol leaves the previous pattern in force.
  if (!gpi::pattern_known(lPatternSymbol)) return t.refuse(FALSE, "no pattern " + std::to_string(lPatternSymbol));
  ps->pattern = lPatternSymbol;
  return t.ret(TRUE);
}

BOOL GpiSetLineWidth(HPS hps, FIXED fxLineWidth) {
  trace::Line t(Id::GpiSetLineWidth);
  t.uses(trace::Handle::Space, hps);
  t.arg_fixed(fxLineWidth);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (fxLineWidth < 0) return t.refuse(FALSE, "a negative width");
  // The default is resolved here, so this call never stores LINEWIDTH_DEFAULT itself. Line ends
  // and joins differ: their default values are stored as given.
  ps->line_width = fxLineWidth == LINEWIDTH_DEFAULT ? LINEWIDTH_NORMAL : fxLineWidth;
  return t.ret(TRUE);
}

// Sets the geometric width, a whole number kept apart from the FIXED width of GpiSetLineWidth, so
// that setting either one leaves the other alone. A width of 0 is accepted.
BOOL GpiSetLineWidthGeom(HPS hps, LONG lLineWidth) {
  trace::Line t(Id::GpiSetLineWidthGeom);
  t.uses(trace::Handle::Space, hps);
  t.arg(lLineWidth);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (lLineWidth < 0) return t.refuse(FALSE, "a negative width");
  ps->line_width_geom = lLineWidth;
  return t.ret(TRUE);
}

BOOL GpiSetLineEnd(HPS hps, LONG lLineEnd) {
  trace::Line t(Id::GpiSetLineEnd);
  t.uses(trace::Handle::Space, hps);
  t.arg(lLineEnd);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  // Relies on the line ends being numbered without gaps from LINEEND_DEFAULT to LINEEND_ROUND; a
  // new value outside that range would be refused until the test is widened.
  if (lLineEnd < LINEEND_DEFAULT || lLineEnd > LINEEND_ROUND)
    return t.refuse(FALSE, "no line end " + std::to_string(lLineEnd));
  ps->line_end = lLineEnd;
  return t.ret(TRUE);
}

BOOL GpiSetLineJoin(HPS hps, LONG lLineJoin) {
  trace::Line t(Id::GpiSetLineJoin);
  t.uses(trace::Handle::Space, hps);
  t.arg(lLineJoin);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  // LINEJOIN_MITRE is the highest join, so the two comparisons cover the whole set, the default
  // included.
  if (lLineJoin < LINEJOIN_DEFAULT || lLineJoin > LINEJOIN_MITRE)
    return t.refuse(FALSE, "no line join " + std::to_string(lLineJoin));
  ps->line_join = lLineJoin;
  return t.ret(TRUE);
}

BOOL GpiMove(HPS hps, const POINTL* pptlPoint) {
  trace::Line t(Id::GpiMove);
  t.uses(trace::Handle::Space, hps);
  // The trace line is written before the arguments are checked, so the pointer needs its own test
  // here; a null point is simply left off the line and refused below.
  if (t.on() && pptlPoint) t.arg(trace::point(*pptlPoint));
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (!pptlPoint) return t.refuse(FALSE, "no point given");
  gpi::move(*ps, *pptlPoint);
  return t.ret(TRUE);
}

// Drawing calls answer GPI_OK or GPI_ERROR, where the attribute calls and GpiMove answer TRUE or
// FALSE.
LONG GpiLine(HPS hps, const POINTL* pptlEndPoint) {
  trace::Line t(Id::GpiLine);
  t.uses(trace::Handle::Space, hps);
  if (t.on() && pptlEndPoint) t.arg(trace::point(*pptlEndPoint));
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(GPI_ERROR, kNoSpace);
  if (!pptlEndPoint) return t.refuse(GPI_ERROR, "no point given");
  gpi::line(*ps, *pptlEndPoint);
  return t.ret(GPI_OK);
}

LONG GpiPolySpline(HPS hps, LONG lCount, const POINTL* aptlPoints) {
  trace::Line t(Id::GpiPolySpline);
  t.uses(trace::Handle::Space, hps);
  t.arg(lCount);
  // The points are listed only when there is an array and a positive count, because the refusal of
  // bad values comes later.
  if (t.on() && aptlPoints && lCount > 0) t.arg(trace::points(aptlPoints, lCount));
  PresSpace* ps = lookup_ps(hps);
  // Three points to a curve: two control points and its end.
  if (!ps) return t.refuse(GPI_ERROR, kNoSpace);
  // Six points make two curves; 0, 4 or -3 points are refused whole, with nothing drawn.
  if (!aptlPoints || lCount <= 0 || lCount % 3 != 0)
    return t.refuse(GPI_ERROR, "a count of points that is not a positive multiple of 3");
  gpi::splines(*ps, aptlPoints, lCount);
  return t.ret(GPI_OK);
}

// Takes only one corner: the opposite one is the current position, which is why callers use
// GpiMove first.
LONG GpiBox(HPS hps, LONG lControl, const POINTL* pptlPoint, LONG lHRound, LONG lVRound) {
  trace::Line t(Id::GpiBox);
  t.uses(trace::Handle::Space, hps);
  t.arg(lControl);
  if (t.on() && pptlPoint) t.arg(trace::point(*pptlPoint));
  t.arg(lHRound).arg(lVRound);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(GPI_ERROR, kNoSpace);
  if (!pptlPoint) return t.refuse(GPI_ERROR, "no corner given");
  // This check must come before the choice below, whose last branch takes whatever is neither
  // DRO_FILL nor DRO_OUTLINE and would otherwise draw a stray control as outline and fill.
  if (lControl < DRO_FILL || lControl > DRO_OUTLINEFILL)
    return t.refuse(GPI_ERROR, "a control other than DRO_FILL, DRO_OUTLINE or DRO_OUTLINEFILL");
  const gpi::BoxDraw draw = lControl == DRO_FILL      ? gpi::BoxDraw::Fill
                            : lControl == DRO_OUTLINE ? gpi::BoxDraw::Outline
                                                      : gpi::BoxDraw::OutlineAndFill;
  gpi::box(*ps, draw, *pptlPoint, lHRound, lVRound);
  return t.ret(GPI_OK);
}
