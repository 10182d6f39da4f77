/*
 * Prints the line, then leaves through std::exit, so static destructors still run.
 */
#include "core/fatal.h"

#include <cstdio>
#include <cstdlib>

namespace pm {

void fatal(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::exit(1);
}

}  // namespace pm
