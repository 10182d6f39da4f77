// The current position of a presentation space. Text drawn wholly outside
// the area being painted leaves its end to be worked out when the position
// is next read, so that such text never opens its face. The point is
// private: every read settles it first.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "typelab/typelab.h"

namespace tl::gpi {

class Position {
 public:
  POINTL get() {
    if (end_) {
      auto end = std::exchange(end_, nullptr);
      if (std::optional<POINTL> p = end()) at_ = *p;
    }
    return at_;
  }

  void set(POINTL p) {
    end_ = nullptr;
    at_ = p;
  }
  // The position becomes what `end` gives when it is next read (unchanged
  // when that is nothing).
  void defer(std::function<std::optional<POINTL>()> end) { end_ = std::move(end); }

 private:
  POINTL at_{0, 0};
  std::function<std::optional<POINTL>()> end_;
};

}  // namespace tl::gpi
