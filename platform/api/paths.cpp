// Entry points of the path bracket and the uses of a finished path.
#include "gpi/draw.h"
#include "gpi/ps.h"
#include "trace/trace.h"
#include "typelab/typelab.h"

using tl::FillRule;
using tl::gpi::lookup_ps;
using tl::gpi::PresSpace;
namespace gpi = tl::gpi;
namespace trace = tl::trace;

namespace {

// The one path there is.
constexpr LONG kPathId = 1;

FillRule fill_rule(bool winding) { return winding ? FillRule::Winding : FillRule::Alternate; }

}  // namespace

BOOL GpiBeginPath(HPS hps, LONG lPath) {
  trace::Line t("GpiBeginPath");
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath);
  PresSpace* ps = lookup_ps(hps);
  if (!ps || lPath != kPathId) return t.ret(FALSE);
  return t.ret(gpi::begin_path(*ps) ? TRUE : FALSE);
}

BOOL GpiEndPath(HPS hps) {
  trace::Line t("GpiEndPath");
  t.uses(trace::Handle::Space, hps);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.ret(FALSE);
  return t.ret(gpi::end_path(*ps) ? TRUE : FALSE);
}

LONG GpiOutlinePath(HPS hps, LONG lPath, LONG lControl) {
  trace::Line t("GpiOutlinePath");
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath).arg(lControl);
  PresSpace* ps = lookup_ps(hps);
  if (!ps || lPath != kPathId || lControl != 0) return t.ret(GPI_ERROR);
  return t.ret(gpi::outline_path(*ps) ? GPI_OK : GPI_ERROR);
}

LONG GpiFillPath(HPS hps, LONG lPath, LONG lOptions) {
  trace::Line t("GpiFillPath");
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath).arg(lOptions);
  PresSpace* ps = lookup_ps(hps);
  // Boundaries are anti-aliased, so including or excluding them is one.
  if (!ps || lPath != kPathId || (lOptions & ~(FPATH_WINDING | FPATH_EXCL)) != 0) return t.ret(GPI_ERROR);
  return t.ret(gpi::fill_path(*ps, fill_rule(lOptions & FPATH_WINDING)) ? GPI_OK : GPI_ERROR);
}

LONG GpiStrokePath(HPS hps, LONG lPath, ULONG flOptions) {
  trace::Line t("GpiStrokePath");
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath).arg(long(flOptions));
  PresSpace* ps = lookup_ps(hps);
  if (!ps || lPath != kPathId || flOptions != 0) return t.ret(GPI_ERROR);
  return t.ret(gpi::stroke_path(*ps) ? GPI_OK : GPI_ERROR);
}

BOOL GpiModifyPath(HPS hps, LONG lPath, LONG lMode) {
  trace::Line t("GpiModifyPath");
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath).arg(lMode);
  PresSpace* ps = lookup_ps(hps);
  if (!ps || lPath != kPathId || lMode != MPATH_STROKE) return t.ret(FALSE);
  return t.ret(gpi::modify_path(*ps) ? TRUE : FALSE);
}

BOOL GpiSetClipPath(HPS hps, LONG lPath, LONG lOptions) {
  trace::Line t("GpiSetClipPath");
  t.uses(trace::Handle::Space, hps);
  t.arg(lPath).arg(lOptions);
  PresSpace* ps = lookup_ps(hps);
  if (!ps || (lOptions & ~(SCP_WINDING | SCP_AND | SCP_EXCL)) != 0) return t.ret(FALSE);
  // Path 0 with SCP_RESET: no clip path any more.
  if (lPath == 0) {
    if (lOptions != SCP_RESET || ps->in_path) return t.ret(FALSE);
    gpi::reset_clip_path(*ps);
    return t.ret(TRUE);
  }
  if (lPath != kPathId) return t.ret(FALSE);
  const gpi::ClipMode mode = (lOptions & SCP_AND) ? gpi::ClipMode::Intersect : gpi::ClipMode::Replace;
  return t.ret(gpi::set_clip_path(*ps, fill_rule(lOptions & SCP_WINDING), mode) ? TRUE : FALSE);
}
