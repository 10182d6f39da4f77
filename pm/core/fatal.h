// The one way the process ends on an error of its setting or surroundings
// (no display, a trace or picture that cannot be written): one line on
// standard error, exit code 1, state torn down by the runtime.
#pragma once

#include <string>

namespace pm {

[[noreturn]] void fatal(const std::string& line);

}  // namespace pm
