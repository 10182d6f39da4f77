/*
 * Draws through the Gpi calls on an erased image and reads the pels back, to count them or to find
 * the edges of what was painted.
 */
#include "support/canvas.h"

namespace testing_support {

Canvas::Canvas(int width, int height) : MemoryPS(width, height), w(width), h(height) { GpiErase(hps()); }

// Row by row: at width 200, pel (5, 2) is entry 405.
std::vector<uint32_t> Canvas::pels() const {
  std::vector<uint32_t> out;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) out.push_back(pixel(x, y));
  return out;
}

int Canvas::count(const std::function<bool(int, int)>& pred) const {
  int n = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) n += pred(x, y) ? 1 : 0;
  return n;
}

bool Canvas::blank() const {
  return count([&](int x, int y) { return pixel(x, y) != 0xFFFFFF; }) == 0;
}

void Canvas::move(LONG x, LONG y) {
  POINTL p{x, y};
  GpiMove(hps(), &p);
}

void Canvas::line(LONG x, LONG y) {
  POINTL p{x, y};
  GpiLine(hps(), &p);
}

// GpiBox() takes one corner from the current position, hence the move first.
void Canvas::box(LONG control, LONG x0, LONG y0, LONG x1, LONG y1, LONG round) {
  move(x0, y0);
  POINTL p{x1, y1};
  GpiBox(hps(), control, &p, round, round);
}

void Canvas::box_path(LONG x0, LONG y0, LONG x1, LONG y1) {
  GpiBeginPath(hps(), 1);
  box(DRO_OUTLINE, x0, y0, x1, y1);
  GpiEndPath(hps());
}

// The V stays open; the triangle is closed by a line back to its start.
void Canvas::figures() {
  GpiBeginPath(hps(), 1);
  move(20, 110);
  line(50, 30);
  line(80, 110);
  move(110, 30);
  line(180, 40);
  line(140, 120);
  line(110, 30);
  GpiEndPath(hps());
}

std::vector<bool> edges(const Canvas& a) {
  std::vector<bool> out(size_t(a.w * a.h));
  // The outermost pels stay false, as their neighbours would lie outside the image.
  for (int y = 1; y + 1 < a.h; ++y)
    for (int x = 1; x + 1 < a.w; ++x) {
      bool in = a.inked(x, y);
      // A partly inked pel counts by itself: ink of 0.3 among white pels crosses no 0.5 threshold.
      bool edge = in != a.inked(x + 1, y) || in != a.inked(x - 1, y) || in != a.inked(x, y + 1) ||
                  in != a.inked(x, y - 1) || (a.ink(x, y) > 0.1 && a.ink(x, y) < 0.9);
      out[size_t(y) * a.w + x] = edge;
    }
  return out;
}

// Searches a square of 2r + 1 pels a side, skipping what falls outside the set.
bool near(const std::vector<bool>& set, int w, int h, int x, int y, int r) {
  for (int dy = -r; dy <= r; ++dy)
    for (int dx = -r; dx <= r; ++dx) {
      int u = x + dx, v = y + dy;
      if (u >= 0 && v >= 0 && u < w && v < h && set[size_t(v) * w + u]) return true;
    }
  return false;
}

}  // namespace testing_support
