// The history of one pel: every drawing call of a replay that changed it,
// with its colour before and after, found in the step pictures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "replay/steps.h"

namespace replay {

struct PelChange {
  size_t line = 0;
  std::string call;   // the line up to its comment
  size_t string = 0;  // the string's number for a GpiCharStringAt, else 0
  uint32_t before = 0, after = 0;
};

// The changes of pel (x, y), y counted up from the bottom row as the trace's
// coordinates are, over the pictures `steps` left in `dir` (the first of
// them, step 0, the picture before the first drawing call). Throws
// std::out_of_range, saying why, for a pel outside the picture.
std::vector<PelChange> pel_history(const std::string& dir, const std::vector<Step>& steps, const std::string& first,
                                   const std::vector<std::string>& lines, long x, long y);

std::string describe(const std::vector<PelChange>& changes);

}  // namespace replay
