// The programs the build makes, from the list CMake gives the test driver
// (TYPELAB_PROGRAMS, comma-separated), so that no test counts them itself.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

inline std::vector<std::string> programs() {
  std::vector<std::string> names;
  std::istringstream in(TYPELAB_PROGRAMS);
  for (std::string n; std::getline(in, n, ',');)
    if (!n.empty()) names.push_back(n);
  return names;
}

}  // namespace testing_support
