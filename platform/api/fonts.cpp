// Font entry points: logical fonts, their metrics, the public font list and
// whether it changed since an anchor block last asked.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files.h"
#include "core/hash.h"
#include "font/catalog.h"
#include "font/metrics.h"
#include "gpi/ps.h"
#include "trace/trace.h"
#include "typelab/typelab.h"
#include "win/window.h"

using tl::gpi::kNoSpace;
using tl::gpi::lookup_ps;
using tl::gpi::PresSpace;
namespace font = tl::font;
namespace trace = tl::trace;
using tl::calls::Id;

namespace {

// Lists a face realised, once per trace, ahead of the line that realised
// it: its name, file, size and FNV-1a checksum, so that a replay elsewhere
// can tell when it gets another face:
// '# face "Nimbus Sans" NimbusSans-Regular.otf size 53228 fnv1a 0123456789abcdef'.
void list_face(trace::Line& t, const font::FaceRef& face) {
  if (!face || face->file.empty()) return;
  const std::string key = "face " + face->file + ":" + std::to_string(face->index);
  if (trace::listed(key)) return;
  std::string bytes;
  const int error = tl::read_whole_file(face->file, off_t(1) << 31, &bytes);
  char sum[24];
  // Sixteen hex digits always fit.
  (void)std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(tl::fnv1a(bytes)));
  const size_t slash = face->file.rfind('/');
  t.list_once(key, "face " + trace::text(face->name.data(), long(face->name.size())) + " " +
                       face->file.substr(slash == std::string::npos ? 0 : slash + 1) +
                       (face->index ? " index " + std::to_string(face->index) : "") + " size " +
                       (error ? "unknown" : std::to_string(bytes.size()) + " fnv1a " + sum));
}
}  // namespace

LONG GpiCreateLogFont(HPS hps, const char* pName, LONG lLcid, const FATTRS* pfatAttrs) {
  trace::Line t(Id::GpiCreateLogFont);
  t.uses(trace::Handle::Space, hps);
  t.arg(lLcid);
  if (t.on() && pfatAttrs) t.arg(trace::fattrs(*pfatAttrs));
  PresSpace* ps = lookup_ps(hps);
  (void)pName;  // logical font names are not kept
  if (!ps) return t.refuse(GPI_ERROR, kNoSpace);
  if (!pfatAttrs) return t.refuse(GPI_ERROR, "no FATTRS given");
  if (lLcid < 1 || lLcid > 254) return t.refuse(GPI_ERROR, "a local identifier outside 1..254");
  bool matched = false;
  if (!ps->create_font(lLcid, *pfatAttrs, &matched)) return t.refuse(GPI_ERROR, "the identifier is the selected font");
  if (t.on()) list_face(t, ps->font_face(lLcid));
  return t.ret(matched ? FONT_MATCH : FONT_DEFAULT);
}

BOOL GpiSetCharSet(HPS hps, LONG llcid) {
  trace::Line t(Id::GpiSetCharSet);
  t.uses(trace::Handle::Space, hps);
  t.arg(llcid);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (!ps->select_font(llcid)) return t.refuse(FALSE, "no font defined for " + std::to_string(llcid));
  return t.ret(TRUE);
}

BOOL GpiDeleteSetId(HPS hps, LONG lLcid) {
  trace::Line t(Id::GpiDeleteSetId);
  t.uses(trace::Handle::Space, hps);
  t.arg(lLcid);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (!ps->delete_font(lLcid)) return t.refuse(FALSE, "no font defined for " + std::to_string(lLcid));
  return t.ret(TRUE);
}

BOOL GpiQueryFontMetrics(HPS hps, LONG lMetricsLength, PFONTMETRICS pfmMetrics) {
  trace::Line t(Id::GpiQueryFontMetrics);
  t.uses(trace::Handle::Space, hps);
  t.arg(lMetricsLength);
  PresSpace* ps = lookup_ps(hps);
  if (!ps) return t.refuse(FALSE, kNoSpace);
  if (!pfmMetrics || lMetricsLength < 0) return t.refuse(FALSE, "no room for the record");
  FONTMETRICS fm;
  ps->metrics(&fm);
  // A shorter length asks for the leading part of the record.
  size_t n = size_t(lMetricsLength) < sizeof fm ? size_t(lMetricsLength) : sizeof fm;
  std::memcpy(pfmMetrics, &fm, n);
  t.ret(TRUE);
  if (t.on()) t.out(trace::metrics(fm));
  return TRUE;
}

LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG plReqFonts, LONG lMetricsLength,
                   PFONTMETRICS afmMetrics) {
  trace::Line t(Id::GpiQueryFonts);
  t.uses(trace::Handle::Space, hps);
  t.arg(long(flOptions));
  if (t.on()) t.arg(pszFacename ? trace::text(pszFacename, long(strnlen(pszFacename, FACESIZE))) : "null");
  if (t.on() && plReqFonts) t.arg("[" + std::to_string(*plReqFonts) + "]");
  t.arg(lMetricsLength);
  PresSpace* ps = lookup_ps(hps);
  if (!ps || !plReqFonts || *plReqFonts < 0 || lMetricsLength < 0 || (flOptions & (QF_PUBLIC | QF_PRIVATE)) == 0 ||
      (*plReqFonts > 0 && lMetricsLength > 0 && !afmMetrics))
    return t.refuse(GPI_ALTERROR, !ps ? kNoSpace : "options or counts it cannot take");

  // There are no private fonts: only the public ones are listed.
  const size_t wanted = lMetricsLength > 0 ? size_t(*plReqFonts) : 0;
  font::FontList list;
  if (flOptions & QF_PUBLIC)
    list = font::public_fonts(font::Catalog::get(), pszFacename, wanted, ps->device().dpi_x, ps->device().dpi_y);

  // Records of lMetricsLength bytes each: a shorter length asks for the
  // leading part of every record.
  const LONG returned = LONG(list.records.size());
  const size_t length = std::min(size_t(lMetricsLength), sizeof(FONTMETRICS));
  std::string listed;
  for (LONG i = 0; i < returned; ++i) {
    std::memcpy(reinterpret_cast<char*>(afmMetrics) + size_t(i) * size_t(lMetricsLength), &list.records[size_t(i)],
                length);
    if (t.on()) listed += (i ? "," : "") + trace::font_record(list.records[size_t(i)]);
  }
  *plReqFonts = returned;
  const LONG remaining = LONG(list.total) - returned;
  t.ret(remaining);
  if (t.on()) t.out("[" + std::to_string(returned) + "]");
  if (t.on() && returned) t.out("[" + listed + "]");
  return remaining;
}

LONG GpiQueryFontAction(HAB hab, ULONG options) {
  trace::Line t(Id::GpiQueryFontAction);
  t.uses(trace::Handle::Anchor, hab);
  t.arg(long(options));
  tl::win::Anchor* anchor = tl::win::System::get().anchor(hab);
  if (!anchor) return t.refuse(GPI_ALTERROR, "not an anchor block");
  if (!(options & QFA_PUBLIC)) return t.ret(0);
  // Each anchor block hears of a change once, at its first query after it;
  // a block's very first query reports one too, as it has seen no fonts yet.
  switch (font::Catalog::get().changed_since(&anchor->font_generation)) {
    case font::Catalog::Refresh::Failed: return t.refuse(GPI_ALTERROR, "the font configuration cannot be loaded again");
    case font::Catalog::Refresh::Changed: return t.ret(QFA_PUBLIC);
    case font::Catalog::Refresh::Unchanged: break;
  }
  return t.ret(0);
}
