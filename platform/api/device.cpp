// Entry points of the presentation space and its device.
#include <string>

#include "gpi/device.h"
#include "gpi/draw.h"
#include "gpi/ps.h"
#include "trace/trace.h"
#include "typelab/typelab.h"

using tl::gpi::kNoSpace;
using tl::gpi::lookup_ps;
using tl::gpi::PresSpace;
namespace gpi = tl::gpi;
namespace trace = tl::trace;
using tl::calls::Id;

namespace {
// The capabilities from index start, count of them, that have names,
// blank-separated: "CAPS_HORIZONTAL_FONT_RES".
std::string caps_names(LONG start, LONG count) {
  std::string s;
  // The window is tested as a distance from start rather than against start + count, so a large
  // count cannot overflow the sum. With start 8 and count 2, the values 8 and 9 are named and 10
  // is not.
  for (const tl::calls::Named& n : tl::calls::find_set("caps")->names)
    if (count > 0 && n.value >= start && n.value - start < count) s += (s.empty() ? "" : " ") + std::string(n.name);
  return s;
}
}  // namespace

BOOL GpiErase(HPS hps) {
  trace::Line t(Id::GpiErase);
  t.uses(trace::Handle::Space, hps);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  gpi::erase(*ps);
  return t.ret(TRUE);
}

HDC GpiQueryDevice(HPS hps) {
  trace::Line t(Id::GpiQueryDevice);
  t.uses(trace::Handle::Space, hps);
  PresSpace* ps = lookup_ps(hps);
  // The device handle is left out of the trace like every handle.
  if (!ps) return t.ret(NULLHANDLE), NULLHANDLE;
  // The trace shows a plain 1 for success, and made() then gets the handle itself, the one
  // DevQueryCaps later names through uses().
  t.ret(1);
  t.made(trace::Handle::Device, ps->hdc());
  return ps->hdc();
}

BOOL DevQueryCaps(HDC hdc, LONG lStart, LONG lCount, PLONG alArray) {
  trace::Line t(Id::DevQueryCaps);
  t.uses(trace::Handle::Device, hdc);
  t.arg(lStart).arg(lCount);
  const gpi::Device* d = gpi::lookup_device(hdc);
  // Noted ahead of the checks, so a refused call also shows which capabilities it asked for. The
  // names are built only while tracing is on.
  if (t.on()) t.note(caps_names(lStart, lCount));
  if (!d) return t.refuse(FALSE, "not a device");
  if (lStart < 1) return t.refuse(FALSE, "no capability before index 1");
  // A count of 0 passes even with a null array, since nothing is written then.
  if (lCount < 0 || (lCount > 0 && !alArray)) return t.refuse(FALSE, "no room for the values");
  gpi::query_caps(*d, lStart, lCount, alArray);
  t.ret(TRUE);
  if (t.on()) t.out(trace::longs(alArray, lCount));
  return TRUE;
}

BOOL GpiConvert(HPS hps, LONG lSrc, LONG lTarg, LONG lCount, PPOINTL aptlPoints) {
  trace::Line t(Id::GpiConvert);
  t.uses(trace::Handle::Space, hps);
  if (t.on()) t.arg(lSrc).arg(lTarg).arg(lCount).arg(trace::points(aptlPoints, lCount));
  // A range test is enough because the coordinate spaces are numbered without gaps from CVTC_WORLD
  // to CVTC_DEVICE.
  auto valid = [](LONG s) { return s >= CVTC_WORLD && s <= CVTC_DEVICE; };
  if (t.on() && valid(lSrc) && valid(lTarg)) t.note(trace::name("cvtc", lSrc) + " -> " + trace::name("cvtc", lTarg));
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (!valid(lSrc) || !valid(lTarg)) return t.refuse(FALSE, "a coordinate space other than CVTC_WORLD..CVTC_DEVICE");
  if (lCount < 0 || (lCount > 0 && !aptlPoints)) return t.refuse(FALSE, "no points to convert");
  // The results overwrite the caller's points, so the trace has to list them as arguments before
  // this call and again as output after it.
  gpi::convert(*ps, lSrc, lTarg, lCount, aptlPoints);
  t.ret(TRUE);
  if (t.on()) t.out(trace::points(aptlPoints, lCount));
  return TRUE;
}
