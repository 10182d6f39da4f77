// Entry points of the character attributes and of text.
#include "gpi/ps.h"
#include "trace/trace.h"
#include "typelab/typelab.h"

using tl::gpi::kNoSpace;
using tl::gpi::lookup_ps;
using tl::gpi::PresSpace;
namespace trace = tl::trace;
using tl::calls::Id;

namespace {

// Moves a text box point, which is relative to the string's start, to where the string is drawn:
// start (100,200) and corner (30,12) give (130,212).
POINTL plus(POINTL a, POINTL b) { return {a.x + b.x, a.y + b.y}; }
}  // namespace

BOOL GpiSetCharBox(HPS hps, const SIZEF* psizfxBox) {
  trace::Line t(Id::GpiSetCharBox);
  t.uses(trace::Handle::Space, hps);
  // Traced ahead of the checks, so that a refused call still shows what it was given.
  if (t.on() && psizfxBox) t.arg_fixed_pair(psizfxBox->cx, psizfxBox->cy);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (!psizfxBox) return t.refuse(FALSE, "no box given");
  // The structure is copied, so the caller may reuse its own at once. The values are taken as they
  // come, zero and negative ones included.
  ps->char_box = *psizfxBox;
  return t.ret(TRUE);
}

BOOL GpiSetCharShear(HPS hps, const POINTL* pptlShear) {
  trace::Line t(Id::GpiSetCharShear);
  t.uses(trace::Handle::Space, hps);
  if (t.on() && pptlShear) t.arg(trace::point(*pptlShear));
  PresSpace* ps = lookup_ps(hps);
  // A shear point with y = 0 would lay the glyphs flat on the baseline;
  // it is refused and the shear in force stays.
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (!pptlShear) return t.refuse(FALSE, "no point given");
  // Only y is tested: x may be 0, which is upright text.
  if (pptlShear->y == 0) return t.refuse(FALSE, "a shear with y 0");
  ps->char_shear = *pptlShear;
  return t.ret(TRUE);
}

BOOL GpiSetCharAngle(HPS hps, const GRADIENTL* pgradlAngle) {
  trace::Line t(Id::GpiSetCharAngle);
  t.uses(trace::Handle::Space, hps);
  if (t.on() && pgradlAngle) t.arg(trace::point({pgradlAngle->x, pgradlAngle->y}));
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (!pgradlAngle) return t.refuse(FALSE, "no direction given");
  // One zero is fine, as (0,1) points straight up; only both together are refused, and the angle
  // in force then stays.
  if (pgradlAngle->x == 0 && pgradlAngle->y == 0) return t.refuse(FALSE, "an angle of (0,0), which has no direction");
  ps->char_angle = *pgradlAngle;
  return t.ret(TRUE);
}

BOOL GpiSetCharExtra(HPS hps, FIXED Extra) {
  trace::Line t(Id::GpiSetCharExtra);
  t.uses(trace::Handle::Space, hps);
  t.arg_fixed(Extra);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  // Any value is kept, negative ones included.
  ps->char_extra = Extra;
  return t.ret(TRUE);
}

BOOL GpiSetCharBreakExtra(HPS hps, FIXED BreakExtra) {
  trace::Line t(Id::GpiSetCharBreakExtra);
  t.uses(trace::Handle::Space, hps);
  t.arg_fixed(BreakExtra);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  ps->char_break_extra = BreakExtra;
  return t.ret(TRUE);
}

BOOL GpiQueryTextBox(HPS hps, LONG lCount1, PCCH pchString, LONG lCount2, PPOINTL aptlPoints) {
  trace::Line t(Id::GpiQueryTextBox);
  t.uses(trace::Handle::Space, hps);
  if (t.on()) t.arg(lCount1).arg(trace::text(pchString, lCount1)).arg(lCount2);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  // A null string is accepted with a count of 0, which stands for empty text.
  if (lCount1 < 0 || (lCount1 > 0 && !pchString)) return t.refuse(FALSE, "no string of that count");
  if (lCount2 < 0 || lCount2 > TXTBOX_COUNT || (lCount2 > 0 && !aptlPoints))
    return t.refuse(FALSE, "room for other than 0 to 5 points");
  // text_box() gets a full array of its own, whatever room the caller has. With lCount2 = 2 only
  // box[0] and box[1] are copied out and the caller's later points are not touched; with 0 the
  // array may be null.
  POINTL box[TXTBOX_COUNT];
  if (!ps->text_box(pchString, lCount1, box)) return t.refuse(FALSE, "no face can be opened");
  for (LONG i = 0; i < lCount2; ++i) aptlPoints[i] = box[i];
  t.ret(TRUE);
  if (t.on()) t.out(trace::points(aptlPoints, lCount2));
  return TRUE;
}

LONG GpiCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCCH pchString) {
  trace::Line t(Id::GpiCharStringAt);
  t.uses(trace::Handle::Space, hps);
  if (t.on() && pptlPoint) t.arg(trace::point(*pptlPoint));
  if (t.on()) t.arg(lCount).arg(trace::text(pchString, lCount));
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(GPI_ERROR, kNoSpace);
  if (!pptlPoint) return t.refuse(GPI_ERROR, "no start point given");
  if (lCount < 0 || (lCount > 0 && !pchString)) return t.refuse(GPI_ERROR, "no string of that count");
  // The string's number in this paint, its text box and where it ends, in
  // world coordinates, as the annotations mark them.
  POINTL box[TXTBOX_COUNT];
  // Measured only for the trace note. If it fails, the note is left out and the string is still
  // attempted.
  const bool boxed = t.on() && ps->text_box(pchString, lCount, box);
  if (!ps->char_string_at(*pptlPoint, pchString, lCount)) return t.refuse(GPI_ERROR, "no face can be opened");
  // Counted after drawing has succeeded, so a refused string takes no number. It counts with the
  // trace off as well, because note_text() needs the number too.
  const int number = ++ps->texts;
  tl::gpi::note_text(*ps, *pptlPoint, pchString, lCount, number);  // for TYPELAB_ANNOTATE
  if (boxed) {
    POINTL corners[4];
    // The first four entries are the corners; the TXTBOX_CONCAT entry, where a following string
    // would start, is reported apart as the end.
    for (int i = 0; i < 4; ++i) corners[i] = plus(*pptlPoint, box[i]);
    const std::string list = trace::points(corners, 4);
    // The substr drops the first and last character, the brackets around the list: "[(1,2)]" of
    // size 7 becomes "(1,2)".
    t.note("text " + std::to_string(number) + " box " + list.substr(1, list.size() - 2) + " end " +
           trace::point(plus(*pptlPoint, box[TXTBOX_CONCAT])));
  }
  return t.ret(GPI_OK);
}
