// An erased presentation space on an image, with helpers to draw in one
// call and to read back what was painted: for the tests of paths, lines,
// areas and clips.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "support/surface.h"

namespace testing_support {

class Canvas : public MemoryPS {
 public:
  explicit Canvas(int width = 200, int height = 150);
  // How much black ink a pel holds, 0 (white) to 1 (black).
  double ink(int x, int y) const { return 1.0 - (pixel(x, y) & 0xFF) / 255.0; }
  bool inked(int x, int y) const { return ink(x, y) > 0.5; }
  std::vector<uint32_t> pels() const;
  int count(const std::function<bool(int, int)>& pred) const;
  // No pel but white.
  bool blank() const;
  // Path drawing in one call each.
  void move(LONG x, LONG y);
  void line(LONG x, LONG y);
  void box(LONG control, LONG x0, LONG y0, LONG x1, LONG y1, LONG round = 0);
  // Path 1 as the box, finished.
  void box_path(LONG x0, LONG y0, LONG x1, LONG y1);
  // The V of the line end and join demo, and a closed triangle, as path 1.
  void figures();

  int w, h;
};

// Pels of a where the ink changes within a pel's distance: the edge of
// what was painted.
std::vector<bool> edges(const Canvas& a);

// Whether `set` (w by h) holds a pel within r of (x, y) on either axis.
bool near(const std::vector<bool>& set, int w, int h, int x, int y, int r);

}  // namespace testing_support
