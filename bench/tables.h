// The ratio tables `./typelab bench` prints: every program's launch to PNG
// against pango-view and a bare create-paint-write program, the font
// listers against fc-list, repaints against the erase floor, and
// `./typelab run` against the program alone. Each ratio
// is the median over paired, interleaved runs of one invocation.
#pragma once

#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "faces.h"
#include "process.h"

namespace bench_launch {

struct Options {
  int rounds = 7;     // paired rounds per launch group
  bool large = true;  // the 1920x1080 launch column
  std::vector<int> face_counts = {100, 1000, 10000, 30000};
  std::regex only{".*"};  // programs whose rows are measured
  bool keep = false;      // leave the scratch directory (pictures, logs)
  bool wanted(const std::string& program) const { return std::regex_search(program, only); }
};

// What the tables share: a scratch directory, the installed faces and the
// generated face sets, made when first asked for.
class Workspace {
 public:
  Workspace();
  const fs::path& dir() const { return tmp_.path(); }
  const std::vector<InstalledFace>& installed() const { return installed_; }
  const GeneratedFaces& generated(int n);
  // XDG_CACHE_HOME for the warm runs: kept from run to run.
  fs::path warm_cache() const { return tmp_.path() / "xdg-cache"; }
  fs::path log() const { return tmp_.path() / "child.log"; }
  void keep() { tmp_.keep(); }

 private:
  TempDir tmp_;
  std::vector<InstalledFace> installed_;
  std::map<int, std::unique_ptr<GeneratedFaces>> generated_;
};

// Each returns its table as Markdown, and adds to failures the commands
// that failed or wrote no picture of the right size.
std::string launch_table(Workspace& ws, const Options& opt, int* failures);
std::string fonts_table(Workspace& ws, const Options& opt, int* failures);
std::string repaint_table(Workspace& ws, const Options& opt, int* failures);
std::string script_table(Workspace& ws, const Options& opt, int* failures);
std::string marks_table(Workspace& ws, const Options& opt, int* failures);
std::string lab_table(Workspace& ws, const Options& opt, int* failures);

}  // namespace bench_launch
