/*
 * Prints the program's error lines; fatal() sends its line through warn(), then exits with code 1.
 */
#include "core/fatal.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>

namespace tl {

const char* program_name() { return program_invocation_short_name; }

void warn(const std::string& line) { std::fprintf(stderr, "%s: %s\n", program_name(), line.c_str()); }

void fatal(const std::string& line) {
  warn(line);
  std::exit(1);
}

}  // namespace tl
