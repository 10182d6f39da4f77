// Graphics entry points: check the handle and arguments, call the
// presentation space engine, record the call in the trace. None of these
// reads the current position, so they look the space up with find_ps and
// leave the end of text drawn out of sight unworked.
#include <cstdint>
#include <cstring>

#include "gpi/ps.h"
#include "pm/pm.h"
#include "trace/trace.h"

using pm::gpi::find_ps;
using pm::gpi::PresSpace;
namespace trace = pm::trace;

BOOL GpiErase(HPS hps) {
  trace::Line t("GpiErase");
  PresSpace* ps = find_ps(hps);
  if (!ps) return t.ret(FALSE);
  cairo_t* c = ps->cr();
  cairo_save(c);
  ps->use_color(CLR_BACKGROUND);
  cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
  cairo_paint(c);
  cairo_restore(c);
  return t.ret(TRUE);
}

HDC GpiQueryDevice(HPS hps) {
  trace::Line t("GpiQueryDevice");
  PresSpace* ps = find_ps(hps);
  // The device handle is left out of the trace like every handle.
  if (!ps) return t.ret(NULLHANDLE), NULLHANDLE;
  t.ret(1);
  return ps->hdc();
}

BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray) {
  trace::Line t("DevQueryCaps");
  t.arg(lStart).arg(lCount);
  const pm::gpi::Device* d = pm::gpi::lookup_device(hdc);
  if (!d || lStart < 1 || lCount < 0 || (lCount > 0 && !alArray)) return t.ret(FALSE);
  for (LONG i = 0; i < lCount; ++i) {
    LONG v = 0;
    switch (int64_t(lStart) + i) {
      case CAPS_WIDTH: v = d->width; break;
      case CAPS_HEIGHT: v = d->height; break;
      case CAPS_HORIZONTAL_RESOLUTION: v = LONG(d->dpi_x * 10000L / 254); break;  // pels per metre
      case CAPS_VERTICAL_RESOLUTION: v = LONG(d->dpi_y * 10000L / 254); break;
      case CAPS_HORIZONTAL_FONT_RES: v = d->dpi_x; break;
      case CAPS_VERTICAL_FONT_RES: v = d->dpi_y; break;
      default: v = 0; break;
    }
    alArray[i] = v;
  }
  t.ret(TRUE);
  t.out(trace::longs(alArray, lCount));
  return TRUE;
}

BOOL GpiConvert(HPS hps, LONG lSrc, LONG lTarg, LONG lCount, PPOINTL aptlPoints) {
  trace::Line t("GpiConvert");
  t.arg(lSrc).arg(lTarg).arg(lCount).arg(trace::points(aptlPoints, lCount));
  auto valid = [](LONG s) { return s >= CVTC_WORLD && s <= CVTC_DEVICE; };
  if (!find_ps(hps) || !valid(lSrc) || !valid(lTarg) || lCount < 0 || (lCount > 0 && !aptlPoints))
    return t.ret(FALSE);
  // No transforms are ever set: world, model, page and device coincide.
  t.ret(TRUE);
  t.out(trace::points(aptlPoints, lCount));
  return TRUE;
}

LONG GpiCreateLogFont(HPS hps, const char* pName, LONG lLcid, const FATTRS* pfatAttrs) {
  trace::Line t("GpiCreateLogFont");
  t.arg(lLcid);
  if (pfatAttrs) t.arg(trace::fattrs(*pfatAttrs));
  PresSpace* ps = find_ps(hps);
  (void)pName;  // logical font names are not kept
  // An lcid may be defined again while it is not the selected font; the new
  // definition replaces the old.
  if (!ps || !pfatAttrs || lLcid < 1 || lLcid > 254 || ps->charset == lLcid) return t.ret(GPI_ERROR);
  pm::gpi::LogFont f;
  f.attrs = *pfatAttrs;
  std::string name(f.attrs.szFacename, strnlen(f.attrs.szFacename, FACESIZE));
  auto m = pm::font::Catalog::get().match(name, f.attrs.usCodePage, f.attrs.idRegistry);
  f.info = m.face;
  f.matched = m.found;
  ps->fonts[lLcid] = std::move(f);
  return t.ret(m.found ? FONT_MATCH : FONT_DEFAULT);
}

BOOL GpiSetCharSet(HPS hps, LONG llcid) {
  trace::Line t("GpiSetCharSet");
  t.arg(llcid);
  PresSpace* ps = find_ps(hps);
  if (!ps || (llcid != LCID_DEFAULT && !ps->fonts.count(llcid))) return t.ret(FALSE);
  ps->charset = llcid;
  return t.ret(TRUE);
}

BOOL GpiDeleteSetId(HPS hps, LONG lLcid) {
  trace::Line t("GpiDeleteSetId");
  t.arg(lLcid);
  PresSpace* ps = find_ps(hps);
  if (!ps || !ps->fonts.count(lLcid)) return t.ret(FALSE);
  ps->fonts.erase(lLcid);
  if (ps->charset == lLcid) ps->charset = LCID_DEFAULT;
  return t.ret(TRUE);
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics) {
  trace::Line t("GpiQueryFontMetrics");
  t.arg(lMetricsLength);
  PresSpace* ps = find_ps(hps);
  if (!ps || !pfmMetrics || lMetricsLength < 0) return t.ret(FALSE);
  FONTMETRICS fm;
  ps->metrics(&fm);
  // A shorter length asks for the leading part of the record.
  size_t n = size_t(lMetricsLength) < sizeof fm ? size_t(lMetricsLength) : sizeof fm;
  std::memcpy(pfmMetrics, &fm, n);
  t.ret(TRUE);
  t.out(trace::metrics(fm));
  return TRUE;
}

BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox) {
  trace::Line t("GpiSetCharBox");
  if (psizfxBox) t.arg("(" + trace::fixed(psizfxBox->cx) + "," + trace::fixed(psizfxBox->cy) + ")");
  PresSpace* ps = find_ps(hps);
  if (!ps || !psizfxBox) return t.ret(FALSE);
  ps->char_box = *psizfxBox;
  return t.ret(TRUE);
}

BOOL GpiSetCharShear(HPS hps, const POINTL* pptlShear) {
  trace::Line t("GpiSetCharShear");
  if (pptlShear) t.arg(trace::point(*pptlShear));
  PresSpace* ps = find_ps(hps);
  // A shear point with y = 0 would lay the glyphs flat on the baseline;
  // it is refused and the shear in force stays.
  if (!ps || !pptlShear || pptlShear->y == 0) return t.ret(FALSE);
  ps->char_shear = *pptlShear;
  return t.ret(TRUE);
}

BOOL GpiSetCharAngle(HPS hps, const GRADIENTL* pgradlAngle) {
  trace::Line t("GpiSetCharAngle");
  if (pgradlAngle) t.arg(trace::point({pgradlAngle->x, pgradlAngle->y}));
  PresSpace* ps = find_ps(hps);
  if (!ps || !pgradlAngle || (pgradlAngle->x == 0 && pgradlAngle->y == 0)) return t.ret(FALSE);
  ps->char_angle = *pgradlAngle;
  return t.ret(TRUE);
}

BOOL GpiSetCharExtra(HPS hps, FIXED Extra) {
  trace::Line t("GpiSetCharExtra");
  t.arg(trace::fixed(Extra));
  PresSpace* ps = find_ps(hps);
  if (!ps) return t.ret(FALSE);
  ps->char_extra = Extra;
  return t.ret(TRUE);
}

BOOL GpiSetCharBreakExtra(HPS hps, FIXED BreakExtra) {
  trace::Line t("GpiSetCharBreakExtra");
  t.arg(trace::fixed(BreakExtra));
  PresSpace* ps = find_ps(hps);
  if (!ps) return t.ret(FALSE);
  ps->char_break_extra = BreakExtra;
  return t.ret(TRUE);
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCCH pchString, LONG lCount2, PPOINTL aptlPoints) {
  trace::Line t("GpiQueryTextBox");
  t.arg(lCount1).arg(trace::text(pchString, lCount1)).arg(lCount2);
  PresSpace* ps = find_ps(hps);
  if (!ps || lCount1 < 0 || (lCount1 > 0 && !pchString) || lCount2 < 0 || lCount2 > TXTBOX_COUNT ||
      (lCount2 > 0 && !aptlPoints))
    return t.ret(FALSE);
  POINTL box[TXTBOX_COUNT];
  if (!ps->text_box(pchString, lCount1, box)) return t.ret(FALSE);
  for (LONG i = 0; i < lCount2; ++i) aptlPoints[i] = box[i];
  t.ret(TRUE);
  t.out(trace::points(aptlPoints, lCount2));
  return TRUE;
}

LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCCH pchString) {
  trace::Line t("GpiCharStringAt");
  if (pptlPoint) t.arg(trace::point(*pptlPoint));
  t.arg(lCount).arg(trace::text(pchString, lCount));
  PresSpace* ps = find_ps(hps);
  if (!ps || !pptlPoint || lCount < 0 || (lCount > 0 && !pchString)) return t.ret(GPI_ERROR);
  return t.ret(ps->char_string_at(*pptlPoint, pchString, lCount) ? GPI_OK : GPI_ERROR);
}

BOOL GpiSetColor(HPS hps, LONG lColor) {
  trace::Line t("GpiSetColor");
  t.arg(lColor);
  PresSpace* ps = find_ps(hps);
  uint32_t rgb;
  if (!ps || !pm::gpi::color_rgb(lColor, &rgb)) return t.ret(FALSE);
  ps->color = lColor;
  return t.ret(TRUE);
}
