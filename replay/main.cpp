// typelab-replay: makes the calls of a call trace again, off-screen, and
// writes the picture they paint.
//
//   typelab-replay TRACE [--output FILE] [--size WxH] [--dpi N] [--until N]
//                  [--strict] [--steps DIR [--source DIR]]
//   typelab-replay TRACE --state N      the state in force at line N
//   typelab-replay TRACE --pel X,Y      every call that changed that pel
//   typelab-replay TRACE --watch        the picture, painted again at each save
//
// Exit status: 0 the picture is written; 1 a call returned other than the
// trace says (with --strict), or the picture could not be made; 2 a wrong
// command line or a trace that cannot be read. On failure no picture is
// left behind.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "replay/pel.h"
#include "replay/player.h"
#include "replay/reader.h"
#include "replay/state.h"
#include "replay/steps.h"
#include "replay/watch.h"

namespace {

const char kUsage[] =
    "usage: typelab-replay TRACE [--output FILE] [--size WxH] [--dpi N] [--until N] [--strict] [--steps DIR]\n"
    "       typelab-replay TRACE --state N | --pel X,Y | --watch\n"
    "       typelab-replay --help | --version\n";

[[noreturn]] void misuse(const std::string& why) {
  std::fprintf(stderr, "typelab-replay: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

// Leaves through exit, so that the atexit handler, once registered, removes the scratch picture on
// this path too.
[[noreturn]] void fail(const std::string& why, int code = 1) {
  std::fprintf(stderr, "typelab-replay: %s\n", why.c_str());
  std::exit(code);
}

struct Options {
  std::string trace, output, steps, source = TYPELAB_SOURCE_ROOT;
  std::optional<std::pair<int, int>> size;
  std::optional<int> dpi;
  size_t until = 0, state = 0;
  std::optional<std::pair<long, long>> pel;
  bool strict = false, watch = false;
};

// Takes decimal digits alone, so a sign, a blank or a unit is refused before stol sees it. The
// limit of ten digits also counts leading zeros.
long whole(const std::string& opt, const std::string& v, long lo, long hi) {
  if (v.empty() || v.size() > 10 || v.find_first_not_of("0123456789") != std::string::npos)
    misuse(opt + " needs a whole number, got '" + v + "'");
  const long n = std::stol(v);
  if (n < lo || n > hi)
    misuse(opt + " must be from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + v);
  return n;
}

Options parse(int argc, char** argv) {
  Options o;
  bool options = true;  // until a "--"
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], value;
    if (options && a == "--") {
      options = false;
      continue;
    }
    if (!options) {
      if (!o.trace.empty()) misuse("one trace at a time (got '" + o.trace + "' and '" + a + "')");
      o.trace = a;
      continue;
    }
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (a == "--version") {
      std::printf("typelab-replay %s\n", TYPELAB_VERSION);
      std::exit(0);
    }
    if (a == "--strict") {
      o.strict = true;
      continue;
    }
    if (a == "--watch") {
      o.watch = true;
      continue;
    }
    if (a.rfind("--", 0) == 0) {
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        a = a.substr(0, eq);
      } else if (a == "--output" || a == "--size" || a == "--dpi" || a == "--until" || a == "--steps" ||
                 a == "--state" || a == "--pel" || a == "--source") {
        if (i + 1 >= argc) misuse(a + " needs a value");
        value = argv[++i];
      }
      if (a == "--output") {
        o.output = value;
      } else if (a == "--size") {
        int w = 0, h = 0;
        if (!replay::parse_size(value, &w, &h) || w < 1 || h < 1)
          misuse("--size must be WxH, each side 1 to 32767 and at most 100 million pels, got '" + value + "'");
        o.size = std::make_pair(w, h);
      } else if (a == "--dpi") {
        o.dpi = int(whole(a, value, 1, 10000));
      } else if (a == "--until") {
        o.until = size_t(whole(a, value, 1, 2000000000));
      } else if (a == "--steps") {
        o.steps = value;
      } else if (a == "--source") {
        o.source = value;
      } else if (a == "--state") {
        o.state = size_t(whole(a, value, 1, 2000000000));
      } else if (a == "--pel") {
        const size_t comma = value.find(',');
        if (comma == std::string::npos) misuse("--pel must be X,Y, got '" + value + "'");
        o.pel = std::make_pair(whole(a, value.substr(0, comma), 0, replay::kMaxSide - 1),
                               whole(a, value.substr(comma + 1), 0, replay::kMaxSide - 1));
      } else {
        misuse("unknown option '" + a + "'");
      }
      continue;
    }
    if (!o.trace.empty()) misuse("one trace at a time (got '" + o.trace + "' and '" + a + "')");
    o.trace = a;
  }
  if (o.trace.empty()) misuse("no trace given");
  if (o.output.empty()) {
    // Beside the trace, named after it.
    const size_t slash = o.trace.rfind('/'), dot = o.trace.rfind('.');
    o.output =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? o.trace.substr(0, dot) : o.trace) +
        ".png";
  }
  return o;
}

// The ending with its dot, in lower case, or "" when the last path component has no dot.
// "out/A.PNG" gives ".png", which main compares and also puts on the scratch and step names; the
// output name itself keeps its case.
std::string extension(const std::string& path) {
  const size_t slash = path.rfind('/'), dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot);
  for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// Gives "." for a bare file name and "/" for a file in the root, where cutting at the slash would
// leave an empty string.
std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The library writes its picture at a name of the replay's own, beside the
// output; the output gets it only once the replay has succeeded. The name
// goes however the process ends, the library's own fatal exit included.
std::string scratch_path;
// Runs at exit. An empty path means there is nothing to remove: either no scratch file has been
// made yet, or it has already become the output.
void remove_scratch() {
  if (!scratch_path.empty()) unlink(scratch_path.c_str());
}

// The folder of --pel's step pictures, removed however the process ends.
std::string pel_dir;
void remove_pel_dir() {
  if (pel_dir.empty()) return;
  if (DIR* d = opendir(pel_dir.c_str())) {
    while (const dirent* e = readdir(d))
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
        unlink((pel_dir + "/" + e->d_name).c_str());
    closedir(d);
  }
  rmdir(pel_dir.c_str());
}

// The lines of the file, for the steps' captions.
std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  Options o = parse(argc, argv);
  if (o.watch) {
    std::vector<std::string> options;
    if (o.size) options = {"--size", std::to_string(o.size->first) + "x" + std::to_string(o.size->second)};
    if (o.dpi) options.insert(options.end(), {"--dpi", std::to_string(*o.dpi)});
    return replay::watch(o.trace, options);
  }
  if (o.pel) {
    // The step pictures a pel's history is read from go with the process.
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/typelab-pel-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    if (!mkdtemp(name.data())) fail(std::string("cannot make a folder for the steps: ") + std::strerror(errno));
    pel_dir = name.data();
    if (std::atexit(remove_pel_dir) != 0) {
      remove_pel_dir();
      fail("cannot arrange to remove the folder for the steps at exit");
    }
    o.steps = pel_dir;
    o.output = pel_dir + "/picture.png";
  }
  const std::string ext = extension(o.output);
  if (ext != ".png" && ext != ".svg" && ext != ".pdf")
    misuse("--output must end in .png, .svg or .pdf: '" + o.output + "'");

  std::ifstream in(o.trace, std::ios::binary);
  if (!in) fail("cannot read \"" + o.trace + "\": " + std::strerror(errno), 2);
  struct stat before {
  }, after{};
  stat(o.trace.c_str(), &before);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string text = std::move(buffer).str();  // taken, not copied: a trace may be large
  // A file rewritten while it was read holds parts of two traces (a pipe
  // has no size or time to tell).
  if (S_ISREG(before.st_mode) &&
      (stat(o.trace.c_str(), &after) != 0 || after.st_size != before.st_size ||
       after.st_mtim.tv_sec != before.st_mtim.tv_sec || after.st_mtim.tv_nsec != before.st_mtim.tv_nsec ||
       text.size() != size_t(after.st_size)))
    fail(o.trace + ": the file changed while it was read", 2);

  replay::Trace trace;
  try {
    trace = replay::read_trace(text);
  } catch (const replay::ReadError& e) {
    fail(o.trace + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.what(), 2);
  }
  if (trace.calls.empty()) fail(o.trace + ": no calls to replay", 2);
  // The lines themselves only for what shows them (the state, the steps and
  // a pel's history); the calls hold what the replay needs of the text.
  const std::vector<std::string> lines =
      o.state || !o.steps.empty() || o.pel ? split_lines(text) : std::vector<std::string>{};
  std::string().swap(text);
  if (o.state) {
    if (o.state > lines.size())
      fail(o.trace + ": no line " + std::to_string(o.state) + ", the trace has " + std::to_string(lines.size()), 2);
    replay::StateFold fold(trace, lines);
    std::printf("%s:%zu: %s\n%s", o.trace.c_str(), o.state, lines[o.state - 1].c_str(),
                replay::describe(replay::items(fold.at(o.state))).c_str());
    return 0;
  }
  if (trace.setup.more_runs)
    std::fprintf(stderr, "typelab-replay: warning: %s holds more than one run; replaying the first\n", o.trace.c_str());

  // The sizes the trace's paints went through, up to --until.
  std::string sizes;
  if (o.size) {
    sizes = std::to_string(o.size->first) + "x" + std::to_string(o.size->second);
  } else {
    // The header's size is the first window's, unless its first paint was
    // at another (a window the server made at a size of its own).
    bool painted = false;
    sizes = std::to_string(trace.setup.width) + "x" + std::to_string(trace.setup.height);
    for (const replay::Call& c : trace.calls) {
      if (o.until && c.line > o.until) break;
      const bool paint = c.name == "WinGetMsg" && c.returned.rfind("1 QMSG{" + std::to_string(WM_PAINT) + ",", 0) == 0;
      if (c.paint_size) {
        const std::string size = std::to_string(c.paint_size->first) + "x" + std::to_string(c.paint_size->second);
        sizes = paint && !painted ? size : sizes + "," + size;
      }
      painted = painted || paint;
    }
    const size_t last = sizes.rfind(',') == std::string::npos ? 0 : sizes.rfind(',') + 1;
    int w = 0, h = 0;
    replay::parse_size(sizes.substr(last), &w, &h);
    if (w < 1 || h < 1) fail(o.trace + ": the last paint's size " + sizes.substr(last) + " has no pels to write", 2);
  }
  const int dpi = o.dpi ? *o.dpi : trace.setup.dpi;
  if (o.pel) {
    // A pel outside the picture is refused before any call is made.
    int w = 0, h = 0;
    replay::parse_size(sizes.substr(sizes.rfind(',') == std::string::npos ? 0 : sizes.rfind(',') + 1), &w, &h);
    if (o.pel->first >= w || o.pel->second >= h)
      fail(o.trace + ": pel (" + std::to_string(o.pel->first) + "," + std::to_string(o.pel->second) +
               ") lies outside the " + std::to_string(w) + "x" + std::to_string(h) + " picture",
           2);
  }

  if (!o.steps.empty()) {
    // The folder and any it lies in that are missing.
    std::error_code error;
    std::filesystem::create_directories(o.steps, error);
    if (error || !std::filesystem::is_directory(o.steps))
      fail("cannot make \"" + o.steps + "\": " + (error ? error.message() : std::string("not a folder")));
    // Each step is a process of its own that would append to the trace file.
    unsetenv("TYPELAB_TRACE");
  }

  (void)std::atexit(remove_scratch);  // at worst the scratch folder stays behind
  {
    std::string tmpl = folder_of(o.output) + "/.typelab-replay-XXXXXX" + ext;
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    const int fd = mkstemps(name.data(), int(ext.size()));
    if (fd < 0) fail("cannot write \"" + o.output + "\": " + std::strerror(errno));
    close(fd);
    scratch_path = name.data();
  }
  setenv("TYPELAB_OUTPUT", scratch_path.c_str(), 1);
  setenv("TYPELAB_SIZE", sizes.c_str(), 1);
  setenv("TYPELAB_DPI", std::to_string(dpi).c_str(), 1);

  replay::Player player(trace);
  player.set_until(o.until);
  bool stopped = false;
  player.on_difference([&](const replay::Difference& d) {
    std::fprintf(stderr, "typelab-replay: %s%s\n", o.strict ? "" : "warning: ", d.message.c_str());
    if (o.strict) stopped = true;
    return !o.strict;
  });

  std::optional<replay::StepRecorder> steps;
  if (!o.steps.empty()) {
    steps.emplace(trace, player, o.steps, scratch_path, ext, bool(o.size));
    if (!steps->first()) fail(o.trace + ": no call draws, so there are no steps", 2);
  }

  const bool whole_run = player.run();
  if (!whole_run || stopped) {
    // --strict: the picture of a replay that went another way is not the trace's.
    return 1;
  }
  player.finish();
  if (!player.made_window())
    fail(o.trace + ": the trace makes no window" + (o.until ? " by that line" : "") + ", so there is no picture");
  struct stat st {};
  if (stat(scratch_path.c_str(), &st) != 0 || st.st_size == 0) fail("the replay painted no picture");
  if (rename(scratch_path.c_str(), o.output.c_str()) != 0)
    fail("cannot write \"" + o.output + "\": " + std::strerror(errno));
  scratch_path.clear();
  if (o.pel) {
    try {
      const auto changes =
          replay::pel_history(o.steps, steps->steps(), "step-0000.png", lines, o.pel->first, o.pel->second);
      std::printf("%s: pel (%ld,%ld): calls that changed it: %zu\n%s", o.trace.c_str(), o.pel->first, o.pel->second,
                  changes.size(), replay::describe(changes).c_str());
    } catch (const std::out_of_range& e) {
      fail(o.trace + ": " + e.what(), 2);
    }
    return 0;
  }
  if (steps && !replay::write_step_page(o.steps, o.trace, trace, lines, steps->steps(), o.source))
    fail("cannot write \"" + o.steps + "/index.html\"");
  if (player.differences() > 1)
    std::fprintf(stderr, "typelab-replay: warning: %zu calls in all returned other than the trace says\n",
                 player.differences());
  return 0;
}
