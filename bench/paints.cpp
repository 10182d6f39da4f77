/*
 * Builds one list of named paint routines on the first call, the demos' table with StrokeCap
 * appended, and returns that same list by reference afterwards.
 */
#include "paints.h"

#include "figures.h"

namespace bench_paints {

namespace {

void StrokeCap(HPS hps, SHORT cx, SHORT cy) { PaintFigures(hps, (USHORT)cx, (USHORT)cy); }

}  // namespace

const std::vector<PaintClientEntry>& all() {
  static const std::vector<PaintClientEntry> paints = [] {
    std::vector<PaintClientEntry> v(std::begin(kPaintClients), std::end(kPaintClients));
    v.push_back({"StrokeCap", StrokeCap});
    return v;
  }();
  return paints;
}

}  // namespace bench_paints
