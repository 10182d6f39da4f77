// The fonts the launch tables run under: the installed faces as fc-list
// reports them, and generated sets of n faces for fontconfig.
#pragma once

#include <string>
#include <vector>

#include "process.h"

namespace bench_launch {

struct InstalledFace {
  std::string file, family, style;
  std::string name() const;  // "Family Style", a regular style left out
};

// Every face of the system's configuration, ordered by name ignoring case.
std::vector<InstalledFace> installed_faces(const fs::path& work);

// n faces: a directory of n links to the installed font files, round and
// round, and a fontconfig configuration listing that directory alone, with
// a cache directory of its own, made beforehand with fc-cache (so a run
// finds it warm). The system's rules are included, so that names such as
// "Times New Roman" still reach their metric-compatible faces.
class GeneratedFaces {
 public:
  GeneratedFaces(const fs::path& under, int n, const std::vector<InstalledFace>& installed);
  const std::string& conf() const { return conf_; }
  int links() const { return n_; }

 private:
  int n_;
  std::string conf_;
};

}  // namespace bench_launch
