// Font enumeration entry points: the public fonts as FONTMETRICS records,
// and whether they changed since an anchor block last asked.
//
// The records' metrics are those of each face at a 12-point em at the
// presentation space's font resolution (16 by 16 pels at 96 dpi), the
// space's default character box; sNominalPointSize says 120. Bitmap faces
// give their first strike's own metrics, in pels.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "font/catalog.h"
#include "gpi/ps.h"
#include "pm/pm.h"
#include "trace/trace.h"
#include "win/window.h"

namespace trace = pm::trace;

namespace {

bool same_name(const std::string& a, const char* b) {
  size_t n = strnlen(b, FACESIZE);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string record(const FONTMETRICS& m) {
  return "{" + trace::text(m.szFacename, long(strnlen(m.szFacename, FACESIZE))) +
         ",reg=" + std::to_string(m.idRegistry) + ",cp=" + std::to_string(m.usCodePage) +
         ",outline=" + std::to_string(m.fsDefn & FM_DEFN_OUTLINE) + "}";
}

}  // namespace

LONG GpiQueryFonts(HPS hps, ULONG flOptions, PCSZ pszFacename, PLONG plReqFonts, LONG lMetricsLength,
                   PFONTMETRICS afmMetrics) {
  trace::Line t("GpiQueryFonts");
  t.arg(long(flOptions));
  t.arg(pszFacename ? trace::text(pszFacename, long(strnlen(pszFacename, FACESIZE))) : "null");
  if (plReqFonts) t.arg("[" + std::to_string(*plReqFonts) + "]");
  t.arg(lMetricsLength);
  pm::gpi::PresSpace* ps = pm::gpi::find_ps(hps);
  if (!ps || !plReqFonts || *plReqFonts < 0 || lMetricsLength < 0 || (flOptions & (QF_PUBLIC | QF_PRIVATE)) == 0 ||
      (*plReqFonts > 0 && lMetricsLength > 0 && !afmMetrics))
    return t.ret(GPI_ALTERROR);

  // There are no private fonts: only the public ones are listed.
  std::vector<pm::font::FaceRef> chosen;
  if (flOptions & QF_PUBLIC) {
    pm::font::Catalog& catalog = pm::font::Catalog::get();
    catalog.refresh();
    for (const pm::font::FaceRef& f : catalog.faces())
      if (!pszFacename || same_name(f->name, pszFacename)) chosen.push_back(f);
  }

  // Records of lMetricsLength bytes each: a shorter length asks for the
  // leading part of every record.
  LONG wanted = lMetricsLength > 0 ? *plReqFonts : 0;
  LONG returned = std::min<LONG>(wanted, LONG(chosen.size()));
  const pm::gpi::Device& dev = ps->device();
  const double em = double(ps->device().dpi_y) * 120 / 720;
  const size_t length = std::min(size_t(lMetricsLength), sizeof(FONTMETRICS));
  std::string listed;
  for (LONG i = 0; i < returned; ++i) {
    FONTMETRICS fm;
    const pm::font::FaceInfo& f = *chosen[size_t(i)];
    if (f.outline)
      pm::gpi::face_metrics(f, dev, double(dev.dpi_x) * 120 / 720, em, &fm);
    else
      pm::gpi::face_metrics(f, dev, f.metrics.em, f.metrics.em, &fm);
    std::memcpy(reinterpret_cast<char*>(afmMetrics) + size_t(i) * size_t(lMetricsLength), &fm, length);
    if (t.on()) listed += (i ? "," : "") + record(fm);
  }
  *plReqFonts = returned;
  t.ret(LONG(chosen.size()) - returned);
  t.out("[" + std::to_string(returned) + "]");
  if (returned) t.out("[" + listed + "]");
  return LONG(chosen.size()) - returned;
}

LONG GpiQueryFontAction(HAB hab, ULONG options) {
  trace::Line t("GpiQueryFontAction");
  t.arg(long(options));
  pm::win::Anchor* anchor = pm::win::System::get().anchor(hab);
  if (!anchor) return t.ret(GPI_ALTERROR);
  LONG result = 0;
  if (options & QFA_PUBLIC) {
    pm::font::Catalog& catalog = pm::font::Catalog::get();
    if (catalog.refresh() == pm::font::Catalog::Refresh::Failed) return t.ret(GPI_ALTERROR);
    // Each anchor block hears of a change once, at its first query after
    // it; a block's very first query reports one too, as it has seen no
    // fonts yet.
    if (anchor->font_generation != catalog.generation()) {
      anchor->font_generation = catalog.generation();
      result |= QFA_PUBLIC;
    }
  }
  return t.ret(result);
}
