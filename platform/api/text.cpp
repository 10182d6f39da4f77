// Entry points of the character attributes and of text.
#include "gpi/ps.h"
#include "trace/trace.h"
#include "typelab/typelab.h"

using tl::gpi::lookup_ps;
using tl::gpi::PresSpace;
namespace trace = tl::trace;

BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox) {
  trace::Line t("GpiSetCharBox");
  t.uses(trace::Handle::Space, hps);
  if (t.on() && psizfxBox) t.arg_fixed_pair(psizfxBox->cx, psizfxBox->cy);
  PresSpace* ps = lookup_ps(hps);
  if (!ps || !psizfxBox) return t.ret(FALSE);
  ps->char_box = *psizfxBox;
  return t.ret(TRUE);
}

BOOL GpiSetCharShear(HPS hps, const POINTL* pptlShear) {
  trace::Line t("GpiSetCharShear");
  t.uses(trace::Handle::Space, hps);
  if (t.on() && pptlShear) t.arg(trace::point(*pptlShear));
  PresSpace* ps = lookup_ps(hps);
  // A shear point with y = 0 would lay the glyphs flat on the baseline;
  // it is refused and the shear in force stays.
  if (!ps || !pptlShear || pptlShear->y == 0) return t.ret(FALSE);
  ps->char_shear = *pptlShear;
  return t.ret(TRUE);
}

BOOL GpiSetCharAngle(HPS hps, const GRADIENTL* pgradlAngle) {
  trace::Line t("GpiSetCharAngle");
  t.uses(trace::Handle::Space, hps);
  if (t.on() && pgradlAngle) t.arg(trace::point({pgradlAngle->x, pgradlAngle->y}));
  PresSpace* ps = lookup_ps(hps);
  if (!ps || !pgradlAngle || (pgradlAngle->x == 0 && pgradlAngle->y == 0)) return t.ret(FALSE);
  ps->char_angle = *pgradlAngle;
  return t.ret(TRUE);
}

BOOL GpiSetCharExtra(HPS hps, FIXED Extra) {
  trace::Line t("GpiSetCharExtra");
  t.uses(trace::Handle::Space, hps);
  t.arg_fixed(Extra);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.ret(FALSE);
  ps->char_extra = Extra;
  return t.ret(TRUE);
}

BOOL GpiSetCharBreakExtra(HPS hps, FIXED BreakExtra) {
  trace::Line t("GpiSetCharBreakExtra");
  t.uses(trace::Handle::Space, hps);
  t.arg_fixed(BreakExtra);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.ret(FALSE);
  ps->char_break_extra = BreakExtra;
  return t.ret(TRUE);
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCCH pchString, LONG lCount2, PPOINTL aptlPoints) {
  trace::Line t("GpiQueryTextBox");
  t.uses(trace::Handle::Space, hps);
  if (t.on()) t.arg(lCount1).arg(trace::text(pchString, lCount1)).arg(lCount2);
  PresSpace* ps = lookup_ps(hps);
  if (!ps || lCount1 < 0 || (lCount1 > 0 && !pchString) || lCount2 < 0 || lCount2 > TXTBOX_COUNT ||
      (lCount2 > 0 && !aptlPoints))
    return t.ret(FALSE);
  POINTL box[TXTBOX_COUNT];
  if (!ps->text_box(pchString, lCount1, box)) return t.ret(FALSE);
  for (LONG i = 0; i < lCount2; ++i) aptlPoints[i] = box[i];
  t.ret(TRUE);
  if (t.on()) t.out(trace::points(aptlPoints, lCount2));
  return TRUE;
}

LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCCH pchString) {
  trace::Line t("GpiCharStringAt");
  t.uses(trace::Handle::Space, hps);
  if (t.on() && pptlPoint) t.arg(trace::point(*pptlPoint));
  if (t.on()) t.arg(lCount).arg(trace::text(pchString, lCount));
  PresSpace* ps = lookup_ps(hps);
  if (!ps || !pptlPoint || lCount < 0 || (lCount > 0 && !pchString)) return t.ret(GPI_ERROR);
  if (!ps->char_string_at(*pptlPoint, pchString, lCount)) return t.ret(GPI_ERROR);
  tl::gpi::note_text(*ps, *pptlPoint, pchString, lCount);  // for TYPELAB_ANNOTATE
  return t.ret(GPI_OK);
}
