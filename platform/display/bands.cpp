/*
 * Works out one piece size from the request and int limits, then steps it over the rectangle,
 * trimming pieces at the right and bottom edges.
 */
#include "display/bands.h"

#include <algorithm>
#include <climits>

namespace tl::display {

std::vector<Rect> put_image_pieces(const Rect& r, size_t stride, long max_request_units) {
  std::vector<Rect> out;
  if (r.w <= 0 || r.h <= 0 || stride == 0) return out;
  // Pels one request may carry, one 4-byte unit each.
  const long pels = std::max(1L, std::min(max_request_units, kPutImageMaxUnits) - kPutImageHeaderUnits);
  const int cols = int(std::min<long>(r.w, pels));
  // At least 1, since cols never exceeds pels. With 4096 units pels is 4090, so a 5000-pel row
  // becomes 4090 and 910.
  const long rows_in_request = pels / cols;
  const long rows_in_int = std::max<long>(1, long(size_t(INT_MAX) / stride));
  const int rows = int(std::min<long>({r.h, rows_in_request, rows_in_int}));
  for (int y = r.y; y < r.y + r.h; y += rows)
    for (int x = r.x; x < r.x + r.w; x += cols)
      out.push_back({x, y, std::min(cols, r.x + r.w - x), std::min(rows, r.y + r.h - y)});
  return out;
}

}  // namespace tl::display
