/*
 * Fills FONTMETRICS records by scaling a face's stored font units to a character box. Vertical
 * values go through the box height and horizontal ones through its width, while leading, point
 * size and script sizes are derived from results already stored, so the order of assignments
 * matters. The list function queries the catalog, then runs the same fill for each record it
 * returns.
 */
#include "font/metrics.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tl::font {
namespace {

// Font units as world units at a character box dimension.
long scaled(int font_units, double box, int em) { return std::lround(font_units * std::fabs(box) / em); }

}  // namespace

void face_metrics(const FaceInfo& info, uint16_t registry, int dpi_x, int dpi_y, double cx, double cy,
                  FONTMETRICS* out) {
  // Zeroing first is what ends the names: strncpy adds no null to one of FACESIZE - 1 bytes or
  // more.
  std::memset(out, 0, sizeof *out);
  std::strncpy(out->szFamilyname, info.family.c_str(), FACESIZE - 1);
  std::strncpy(out->szFacename, info.name.c_str(), FACESIZE - 1);
  out->idRegistry = registry;
  out->usCodePage = info.symbol ? kCodePageSymbol : kCodePageText;
  out->fsDefn = info.outline ? FM_DEFN_OUTLINE : 0;
  out->sXDeviceRes = SHORT(dpi_x);
  out->sYDeviceRes = SHORT(dpi_y);
  // Single-byte text: characters 32 to 255; default and break characters
  // are offsets from the first.
  out->sFirstChar = 32;
  out->sLastChar = 255;
  out->sDefaultChar = '?' - 32;
  out->sBreakChar = 0;
  out->sMinimumPointSize = 1;
  out->sMaximumPointSize = 32767;
  const FaceMetrics& m = info.metrics;
  auto v = [&](int units) { return LONG(scaled(units, cy, m.em)); };
  auto h = [&](int units) { return LONG(scaled(units, cx, m.em)); };
  out->lEmHeight = LONG(std::lround(std::fabs(cy)));
  out->lMaxAscender = v(m.ascender);
  out->lMaxDescender = v(m.descender);
  out->lXHeight = v(m.x_height);
  out->lLowerCaseAscent = v(m.ascender);
  out->lLowerCaseDescent = v(m.descender);
  // Sums of values already at the edge of LONG's range (a huge box) stay at it.
  auto sum = [](long long a, long long b) {
    return LONG(std::clamp<long long>(a + b, std::numeric_limits<LONG>::min(), std::numeric_limits<LONG>::max()));
  };
  out->lMaxBaselineExt = sum(out->lMaxAscender, out->lMaxDescender);
  // With an em of 2048, ascender 1854, descender 434 and cy 16, the parts round to 14 and 3, the
  // extent is 17 and this is 1.
  out->lInternalLeading = sum(out->lMaxBaselineExt, -(long long)out->lEmHeight);
  out->lExternalLeading = v(m.line_gap);
  out->lAveCharWidth = h(m.avg_width);
  out->lMaxCharInc = h(m.max_advance);
  out->lEmInc = LONG(std::lround(std::fabs(cx)));
  // Rounds to the nearest hundred: 400 gives 4, 350 also gives 4.
  out->usWeightClass = USHORT((m.weight_class + 50) / 100);
  out->usWidthClass = USHORT(m.width_class);
  out->fsSelection = m.italic ? FATTR_SEL_ITALIC : 0;
  out->fsType = FATTR_TYPE_KERNING;
  // Tenths of a point: cy 16 at 96 dpi gives 16 * 720 / 96 = 120.
  out->sNominalPointSize = SHORT(std::lround(std::fabs(cy) * 720.0 / dpi_y));
  out->lUnderscoreSize = v(m.underline_size);
  // The sign is flipped here, unlike the strikeout's: an underline_pos below zero gives a positive
  // position.
  out->lUnderscorePosition = v(-m.underline_pos);
  out->lStrikeoutSize = v(m.strikeout_size);
  out->lStrikeoutPosition = v(m.strikeout_pos);
  // Integer division truncates: an em of 16 gives sizes of 10 and offsets of 3 and 8.
  out->lSubscriptXSize = out->lSuperscriptXSize = out->lEmInc * 2 / 3;
  out->lSubscriptYSize = out->lSuperscriptYSize = out->lEmHeight * 2 / 3;
  out->lSubscriptYOffset = out->lEmHeight / 5;
  out->lSuperscriptYOffset = out->lEmHeight / 2;
}

FontList public_fonts(Catalog& catalog, const char* name, size_t wanted, int dpi_x, int dpi_y) {
  std::vector<FaceRef> faces = catalog.query(name);
  FontList list;
  list.total = faces.size();
  // The total is taken before this cut, so a `wanted` of 0 still yields the count.
  list.records.resize(std::min(wanted, faces.size()));
  const double em_x = double(dpi_x) * 120 / 720, em_y = double(dpi_y) * 120 / 720;
  for (size_t i = 0; i < list.records.size(); ++i) {
    const FaceInfo& f = *faces[i];
    const uint16_t registry = catalog.registry(f);
    // For a bitmap face the box equals the em, so the scale is 1 and its values pass through
    // unchanged.
    if (f.outline)
      face_metrics(f, registry, dpi_x, dpi_y, em_x, em_y, &list.records[i]);
    else
      face_metrics(f, registry, dpi_x, dpi_y, f.metrics.em, f.metrics.em, &list.records[i]);
  }
  return list;
}

}  // namespace tl::font
