#include "gpi/labels.h"

#include <algorithm>
#include <cmath>

namespace tl::gpi {

LabelPlacer::LabelPlacer(double width, double height, const Ink& ink, double gap)
    : width_(width), height_(height), gap_(gap), ink_(ink) {}

BoxD LabelPlacer::within_client(BoxD b) const {
  // Moved left off the right edge, down off the top, then right and up
  // off the other two.
  b = b.moved({std::min(0.0, width_ - 2 - b.x1), std::min(0.0, height_ - 2 - b.y1)});
  return b.moved({std::max(0.0, 1 - b.x0), std::max(0.0, 1 - b.y0)});
}

bool LabelPlacer::is_free(const BoxD& b) const {
  const BoxD room = b.grown(gap_ / 2);
  for (const BoxD& o : placed_)
    if (room.x0 < o.x1 && o.x0 < room.x1 && room.y0 < o.y1 && o.y0 < room.y1) return false;
  return ink_.ink(room) == 0;
}

Placed LabelPlacer::place(const BoxD& want, PointD mark, double reach) {
  const BoxD first = within_client(want);
  if (is_free(first)) {
    placed_.push_back(first);
    return {first, false};
  }
  // Rings round the wanted place, a label's height apart, nearest first;
  // on each ring the places above and below, then left and right.
  const double h = want.y1 - want.y0, w = want.x1 - want.x0;
  const double step = h + gap_;
  for (double r = step; r <= reach; r += step) {
    for (int i = 0; i < 16; ++i) {
      const double a = i * M_PI / 8;
      const PointD by{r * std::cos(a) * std::max(1.0, w / (2 * h)), r * std::sin(a)};
      const BoxD b = within_client(want.moved(by));
      const PointD near{std::clamp(mark.x, b.x0, b.x1), std::clamp(mark.y, b.y0, b.y1)};
      if (std::hypot(near.x - mark.x, near.y - mark.y) > reach) continue;
      if (is_free(b)) {
        placed_.push_back(b);
        return {b, true};
      }
    }
  }
  // No free place near: the wanted place, down off the labels before it.
  BoxD b = first;
  for (int tries = 0; tries < 12; ++tries) {
    bool clear = true;
    for (const BoxD& o : placed_)
      if (b.x0 < o.x1 && o.x0 < b.x1 && b.y0 < o.y1 && o.y0 < b.y1) clear = false;
    if (clear) break;
    b = b.moved({0, -step});
  }
  placed_.push_back(b);
  return {b, false};
}

}  // namespace tl::gpi
