// The one way the process ends on an error of its setting or surroundings
// (no display, a trace or picture that cannot be written): one line on
// standard error, exit code 1, state torn down by the runtime. Every line
// the library prints starts with the program's own name, as Unix tools do.
#pragma once

#include <string>

namespace tl {

// The name the program was started under, without its folder.
const char* program_name();

// Prints "PROGRAM: LINE" on standard error.
void warn(const std::string& line);

[[noreturn]] void fatal(const std::string& line);

}  // namespace tl
