// Where the annotations' labels go: near their mark, off the ink of the
// picture and off the labels already placed, within the client. A label
// that finds no free place within reach keeps its own place, moved down
// off the labels before it.
#pragma once

#include <vector>

#include "core/geometry.h"

namespace tl::gpi {

// The picture under the labels: how many pels of a world box are ink.
class Ink {
 public:
  virtual ~Ink() = default;
  virtual long ink(const BoxD& world) const = 0;
};

struct Placed {
  BoxD box;            // world coordinates, y up
  bool moved = false;  // away from where it was wanted: drawn with a leader line
};

class LabelPlacer {
 public:
  // A client of width by height world units; gap: the room kept between
  // labels.
  LabelPlacer(double width, double height, const Ink& ink, double gap);
  // Places a label wanted at `want` for a mark at `mark`: there if it is
  // free, else the nearest free place at most `reach` from the mark.
  Placed place(const BoxD& want, PointD mark, double reach);
  // Keeps labels off a world box.
  void reserve(const BoxD& b) { placed_.push_back(b); }

 private:
  BoxD within_client(BoxD b) const;
  bool is_free(const BoxD& b) const;
  double width_, height_, gap_;
  const Ink& ink_;
  std::vector<BoxD> placed_;
};

}  // namespace tl::gpi
