// Entry points of the path bracket and the uses of a finished path.
#include "core/geometry.h"
#include "gpi/draw.h"
#include "gpi/ps.h"
#include "trace/trace.h"
#include "typelab/typelab.h"

using tl::FillRule;
using tl::gpi::kNoSpace;
using tl::gpi::lookup_ps;
using tl::gpi::PresSpace;
namespace gpi = tl::gpi;
namespace trace = tl::trace;
using tl::calls::Id;

namespace {

// The one path there is.
constexpr LONG kPathId = 1;

// Callers pass a masked option bit, which becomes true when it is set, whatever its position in
// the word.
FillRule fill_rule(bool winding) { return winding ? FillRule::Winding : FillRule::Alternate; }

// Shared by the calls that take a path number, so that their refusals read the same in the trace.
const char kOnePath[] = "a path other than path 1";

// Why a call that uses the finished path up found none.
const char* no_path(const PresSpace& ps) { return ps.in_path() ? "inside a path bracket" : "no finished path"; }

}  // namespace

BOOL GpiBeginPath(HPS hps, LONG lPath) {
  trace::Line t(Id::GpiBeginPath);
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (lPath != kPathId) return t.refuse(FALSE, kOnePath);
  // Brackets do not nest: a second begin before GpiEndPath is refused here.
  if (!gpi::begin_path(*ps)) return t.refuse(FALSE, "a path bracket is open already");
  return t.ret(TRUE);
}

// Takes no path number, since only one bracket can be open in a space at a time.
BOOL GpiEndPath(HPS hps) {
  trace::Line t(Id::GpiEndPath);
  t.uses(trace::Handle::Space, hps);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (!gpi::end_path(*ps)) return t.refuse(FALSE, "no path bracket open");
  return t.ret(TRUE);
}

LONG GpiOutlinePath(HPS hps, LONG lPath, LONG lControl) {
  trace::Line t(Id::GpiOutlinePath);
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath).arg(lControl);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(GPI_ERROR, kNoSpace);
  // The checks run from the space to the path number to the options, and the first to fail gives
  // the reason in the trace. The space has to come first, as the drawing call and no_path() both
  // dereference ps.
  if (lPath != kPathId) return t.refuse(GPI_ERROR, kOnePath);
  if (lControl != 0) return t.refuse(GPI_ERROR, "a control other than 0");
  // no_path() is asked only after the call has failed. It looks at the space to tell a bracket
  // still open, which GpiEndPath would cure, from there being no finished path at all.
  if (!gpi::outline_path(*ps)) return t.refuse(GPI_ERROR, no_path(*ps));
  return t.ret(GPI_OK);
}

LONG GpiFillPath(HPS hps, LONG lPath, LONG lOptions) {
  trace::Line t(Id::GpiFillPath);
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath).arg(lOptions);
  PresSpace* ps = lookup_ps(hps);
  // Boundaries are anti-aliased, so including or excluding them is one.
  if (!ps) return t.refuse(GPI_ERROR, kNoSpace);
  if (lPath != kPathId) return t.refuse(GPI_ERROR, kOnePath);
  // Masking off the known bits leaves only foreign ones, so one unknown bit refuses the whole call
  // instead of being ignored.
  if ((lOptions & ~(FPATH_WINDING | FPATH_EXCL)) != 0) return t.refuse(GPI_ERROR, "options other than FPATH_ ones");
  // Only the winding bit is read from here on; without it the alternate rule applies. FPATH_EXCL
  // is accepted but changes nothing, for the reason given above.
  if (!gpi::fill_path(*ps, fill_rule(lOptions & FPATH_WINDING))) return t.refuse(GPI_ERROR, no_path(*ps));
  return t.ret(GPI_OK);
}

LONG GpiStrokePath(HPS hps, LONG lPath, ULONG flOptions) {
  trace::Line t(Id::GpiStrokePath);
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath).arg(long(flOptions));
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(GPI_ERROR, kNoSpace);
  if (lPath != kPathId) return t.refuse(GPI_ERROR, kOnePath);
  // Takes no option bits at all, so there is no mask to apply as in GpiFillPath.
  if (flOptions != 0) return t.refuse(GPI_ERROR, "options other than 0");
  if (!gpi::stroke_path(*ps)) return t.refuse(GPI_ERROR, no_path(*ps));
  return t.ret(GPI_OK);
}

BOOL GpiModifyPath(HPS hps, LONG lPath, LONG lMode) {
  trace::Line t(Id::GpiModifyPath);
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath).arg(lMode);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (lPath != kPathId) return t.refuse(FALSE, kOnePath);
  // Tested before modify_path(), which is given no mode and so could not tell one from another.
  if (lMode != MPATH_STROKE) return t.refuse(FALSE, "a mode other than MPATH_STROKE");
  if (!gpi::modify_path(*ps)) return t.refuse(FALSE, no_path(*ps));
  return t.ret(TRUE);
}

BOOL GpiSetClipPath(HPS hps, LONG lPath, LONG lOptions) {
  trace::Line t(Id::GpiSetClipPath);
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath).arg(lOptions);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  // Stands ahead of the branch for path 0, so unknown bits are refused for both path numbers.
  if ((lOptions & ~(SCP_WINDING | SCP_AND | SCP_EXCL)) != 0) return t.refuse(FALSE, "options other than SCP_ ones");
  // Path 0 with SCP_RESET: no clip path any more.
  if (lPath == 0) {
    if (lOptions != SCP_RESET) return t.refuse(FALSE, "path 0 with options other than SCP_RESET");
    // The result of reset_clip_path() is not looked at, so the open bracket has to be caught here;
    // the other path calls learn of it from a failed engine call.
    if (ps->in_path()) return t.refuse(FALSE, "inside a path bracket");
    gpi::reset_clip_path(*ps);
    return t.ret(TRUE);
  }
  if (lPath != kPathId) return t.refuse(FALSE, kOnePath);
  // With SCP_AND the new path narrows the clip in force; without it the new path takes its place.
  // The fill rule is chosen separately, so either mode goes with either rule.
  const gpi::ClipMode mode = (lOptions & SCP_AND) ? gpi::ClipMode::Intersect : gpi::ClipMode::Replace;
  if (!gpi::set_clip_path(*ps, fill_rule(lOptions & SCP_WINDING), mode)) return t.refuse(FALSE, no_path(*ps));
  return t.ret(TRUE);
}
