// typelab-replay: makes the calls of a call trace again, off-screen, and
// writes the picture they paint.
//
//   typelab-replay TRACE [--output FILE] [--size WxH] [--dpi N] [--until N]
//                  [--strict] [--steps DIR]
//
// Exit status: 0 the picture is written; 1 a call returned other than the
// trace says (with --strict), or the picture could not be made; 2 a wrong
// command line or a trace that cannot be read. On failure no picture is
// left behind.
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

#include "replay/player.h"
#include "replay/reader.h"

namespace {

const char kUsage[] =
    "usage: typelab-replay TRACE [--output FILE] [--size WxH] [--dpi N] [--until N] [--strict] [--steps DIR]\n";

[[noreturn]] void misuse(const std::string& why) {
  std::fprintf(stderr, "typelab-replay: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

[[noreturn]] void fail(const std::string& why, int code = 1) {
  std::fprintf(stderr, "typelab-replay: %s\n", why.c_str());
  std::exit(code);
}

struct Options {
  std::string trace, output, steps;
  std::optional<std::pair<int, int>> size;
  std::optional<int> dpi;
  size_t until = 0;
  bool strict = false;
};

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
    if (a == "--strict") {
      o.strict = true;
      continue;
    }
    if (a.rfind("--", 0) == 0) {
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        a = a.substr(0, eq);
      } else if (a == "--output" || a == "--size" || a == "--dpi" || a == "--until" || a == "--steps") {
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

std::string extension(const std::string& path) {
  const size_t slash = path.rfind('/'), dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string e = path.substr(dot);
  for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// The library writes its picture at a name of the replay's own, beside the
// output; the output gets it only once the replay has succeeded. The name
// goes however the process ends, the library's own fatal exit included.
std::string scratch_path;
void remove_scratch() {
  if (!scratch_path.empty()) unlink(scratch_path.c_str());
}

std::string html_escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    if (c == '<')
      r += "&lt;";
    else if (c == '>')
      r += "&gt;";
    else if (c == '&')
      r += "&amp;";
    else if (c == '"')
      r += "&quot;";
    else
      r += c;
  }
  return r;
}

void write_index(const std::string& dir, const std::vector<std::pair<std::string, std::string>>& steps,
                 const std::string& source) {
  std::ofstream out(dir + "/index.html");
  out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << html_escape(source)
      << " step by step</title>\n<style>body{font-family:sans-serif}img{border:1px solid #ccc;max-width:100%}"
         "code{background:#f4f4f4;padding:2px 4px}</style></head><body>\n<h1>"
      << html_escape(source) << "</h1>\n<p><button id=\"prev\">&larr; previous</button> "
      << "<input id=\"at\" type=\"range\" min=\"0\" max=\"" << (steps.empty() ? 0 : steps.size() - 1)
      << "\" value=\"0\"> <button id=\"next\">next &rarr;</button> <span id=\"n\"></span></p>\n"
      << "<p><code id=\"line\"></code></p>\n<img id=\"pic\" alt=\"the picture after this call\">\n<script>\nconst "
         "steps = [\n";
  for (const auto& [file, line] : steps) {
    std::string js;
    for (char c : line) {
      if (c == '\\' || c == '"') js += '\\';
      if (c == '<') {
        js += "\\x3C";
        continue;
      }
      js += c;
    }
    out << "  [\"" << html_escape(file) << "\", \"" << js << "\"],\n";
  }
  out << "];\nconst at = document.getElementById('at');\n"
         "function show(i) { i = Math.max(0, Math.min(steps.length - 1, i)); at.value = i;\n"
         "  document.getElementById('pic').src = steps[i][0];\n"
         "  document.getElementById('line').textContent = steps[i][1];\n"
         "  document.getElementById('n').textContent = 'call ' + (i + 1) + ' of ' + steps.length; }\n"
         "at.oninput = () => show(+at.value);\n"
         "document.getElementById('prev').onclick = () => show(+at.value - 1);\n"
         "document.getElementById('next').onclick = () => show(+at.value + 1);\n"
         "document.onkeydown = e => { if (e.key === 'ArrowLeft') show(+at.value - 1);"
         " if (e.key === 'ArrowRight') show(+at.value + 1); };\nif (steps.length) "
         "show(0);\n</script>\n</body></html>\n";
  if (!out) fail("cannot write \"" + dir + "/index.html\"");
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
  const Options o = parse(argc, argv);
  const std::string ext = extension(o.output);
  if (ext != ".png" && ext != ".svg" && ext != ".pdf")
    misuse("--output must end in .png, .svg or .pdf: '" + o.output + "'");

  std::ifstream in(o.trace, std::ios::binary);
  if (!in) fail("cannot read \"" + o.trace + "\": " + std::strerror(errno), 2);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  std::string text = std::move(buffer).str();  // taken, not copied: a trace may be large

  replay::Trace trace;
  try {
    trace = replay::read_trace(text);
  } catch (const replay::ReadError& e) {
    fail(o.trace + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.what(), 2);
  }
  if (trace.calls.empty()) fail(o.trace + ": no calls to replay", 2);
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

  if (!o.steps.empty()) {
    // The folder and any it lies in that are missing.
    std::error_code error;
    std::filesystem::create_directories(o.steps, error);
    if (error || !std::filesystem::is_directory(o.steps))
      fail("cannot make \"" + o.steps + "\": " + (error ? error.message() : std::string("not a folder")));
    // Each step is a process of its own that would append to the trace file.
    unsetenv("TYPELAB_TRACE");
  }

  std::atexit(remove_scratch);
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

  std::vector<std::pair<std::string, std::string>> steps;
  const std::vector<std::string> lines = o.steps.empty() ? std::vector<std::string>{} : split_lines(text);
  std::string().swap(text);  // the calls hold what the replay needs of it
  if (!o.steps.empty()) {
    // A step ends the run from its call, and the library writes its picture
    // after the last size; so steps are those of the paints at that size.
    size_t last_size = 0;
    for (const replay::Call& c : trace.calls)
      if (c.paint_size && !o.size) last_size = c.line;
    player.on_draw([&, last_size](const replay::Call& c) {
      if (c.line < last_size) return;
      // A copy of the process finishes the paint as it stands and writes
      // its picture; this one goes on.
      char file[32];
      std::snprintf(file, sizeof file, "step-%04zu%s", steps.size() + 1, ext.c_str());
      std::fflush(nullptr);
      const pid_t pid = fork();
      if (pid < 0) fail(std::string("cannot start a step: ") + std::strerror(errno));
      if (pid == 0) {
        player.set_until(c.line);
        player.finish();
        const std::string to = o.steps + "/" + file;
        std::_Exit(rename(scratch_path.c_str(), to.c_str()) == 0 ? 0 : 1);
      }
      int status = 0;
      waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail("the step at line " + std::to_string(c.line) + " wrote no picture");
      steps.emplace_back(file, std::to_string(c.line) + ": " + (c.line <= lines.size() ? lines[c.line - 1] : ""));
    });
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
  if (!o.steps.empty()) write_index(o.steps, steps, o.trace);
  if (player.differences() > 1)
    std::fprintf(stderr, "typelab-replay: warning: %zu calls in all returned other than the trace says\n",
                 player.differences());
  return 0;
}
