// typelab-compare: two runs of a program set side by side, call by call and
// pel by pel.
//
//   typelab-compare A B [--output FILE.png] [--size WxH]
//
// A and B are each a trace file, or a program run afresh: its name (or the
// path of a program of another build), then any settings for that run,
// comma-separated: "tlslant,TYPELAB_DPI=120,FONTCONFIG_FILE=/abs/my.conf".
// The calls are aligned by name; the first where the runs part is printed,
// then every call whose arguments or results differ, with each changed
// value, and the strings whose text boxes moved. The picture FILE (default
// compare.png) is A | B | difference, each string's text box drawn in A
// and in B.
//
// Exit status: 0 the runs are the same, 1 they differ, 2 bad input (a
// trace that cannot be read, a run that fails, traces of two programs).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "replay/format.h"
#include "replay/picture.h"
#include "replay/reader.h"

namespace {

const char kUsage[] =
    "usage: typelab-compare A B [--output FILE.png] [--size WxH]\n"
    "  A, B: a trace file, or PROGRAM[,NAME=VALUE...] to run the program with those settings\n";

std::string scratch;  // the private folder of the runs, removed at exit
std::string partial;  // the picture being written beside the output, until renamed

void remove_scratch() {
  if (scratch.empty()) return;
  for (const char* f : {"a.trace", "b.trace", "a.png", "b.png", "a.err", "b.err"}) unlink((scratch + "/" + f).c_str());
  rmdir(scratch.c_str());
  if (!partial.empty()) unlink(partial.c_str());
}

[[noreturn]] void fail(const std::string& why, int code = 2) {
  std::fprintf(stderr, "typelab-compare: %s\n", why.c_str());
  std::exit(code);
}

[[noreturn]] void misuse(const std::string& why) {
  std::fprintf(stderr, "typelab-compare: %s\n%s", why.c_str(), kUsage);
  std::exit(2);
}

std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream b;
  b << in.rdbuf();
  return b.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

std::string tools_dir() {
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return ".";
  std::string p(self, size_t(n));
  return p.substr(0, p.rfind('/'));
}

// Runs argv with env added, stdout to /dev/null and stderr to err; the
// exit code, or -1 when it could not start or was killed.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const std::string& err) {
  // Flushed so that the child repeats no buffered output; a stream that
  // cannot be written reports that on its own next write.
  (void)std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    unsetenv("DISPLAY");
    // Without its message file the run could tell nothing: it does not start.
    if (!std::freopen("/dev/null", "w", stdout) || !std::freopen(err.c_str(), "w", stderr)) std::_Exit(127);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    std::fprintf(stderr, "cannot run %s: %s\n", args[0], std::strerror(errno));
    std::_Exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string last_line(const std::string& path) {
  std::vector<std::string> l = split_lines(read_all(path));
  return l.empty() ? "no message" : l.back();
}

// Two lists of calls' names paired where they match, in order: each pair
// (i, j) an index into each list, kNone on the side that lacks it.
using Pair = std::pair<size_t, size_t>;
constexpr size_t kNone = size_t(-1);

std::vector<Pair> align(const std::vector<std::string>& x, const std::vector<std::string>& y) {
  const size_t n = x.size(), m = y.size();
  std::vector<Pair> out;
  if (n * m > 40'000'000) {
    // Too many for the table: pair them in order.
    for (size_t i = 0; i < std::max(n, m); ++i) out.push_back({i < n ? i : kNone, i < m ? i : kNone});
    return out;
  }
  // The longest run of calls in common, by name, from each end of the rest.
  std::vector<uint32_t> t((n + 1) * (m + 1), 0);
  auto at = [&](size_t i, size_t j) -> uint32_t& { return t[i * (m + 1) + j]; };
  for (size_t i = n; i-- > 0;)
    for (size_t j = m; j-- > 0;) at(i, j) = x[i] == y[j] ? at(i + 1, j + 1) + 1 : std::max(at(i + 1, j), at(i, j + 1));
  size_t i = 0, j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && x[i] == y[j]) {
      out.push_back({i++, j++});
    } else if (j >= m || (i < n && at(i + 1, j) >= at(i, j + 1))) {
      out.push_back({i++, kNone});
    } else {
      out.push_back({kNone, j++});
    }
  }
  return out;
}

std::vector<std::string> names(const replay::Trace& t) {
  std::vector<std::string> out;
  for (const replay::Call& c : t.calls) out.push_back(c.name);
  return out;
}

// One side: its trace's lines and its picture.
struct Side {
  std::string name;  // as given
  std::vector<std::string> lines;
  replay::Trace trace;
  // Each call's line as the run made it, whose comment gives a string's
  // box: for a trace, the line its replay wrote, so an edit's effect shows.
  std::vector<std::string> made;
  replay::Picture picture;
};

Side make_side(const std::string& given, const std::string& tag, const std::string& size) {
  Side s;
  s.name = given;
  std::vector<std::string> items;
  std::istringstream in(given);
  for (std::string item; std::getline(in, item, ',');) items.push_back(item);
  if (items.empty() || items[0].empty()) misuse("an empty run");
  const std::string what = items[0], trace_path = scratch + "/" + tag + ".trace", png = scratch + "/" + tag + ".png",
                    err = scratch + "/" + tag + ".err";
  struct stat st {};
  const bool file = items.size() == 1 && stat(what.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IXUSR);
  std::string text;
  if (file) {
    text = read_all(what);
  } else {
    const std::string program = what.find('/') != std::string::npos ? what : tools_dir() + "/../bin/" + what;
    if (access(program.c_str(), X_OK) != 0) fail("'" + what + "' is neither a trace nor a program");
    std::vector<std::string> env = {"TYPELAB_OUTPUT=" + png, "TYPELAB_TRACE=" + trace_path,
                                    "TYPELAB_SIZE=" + (size.empty() ? std::string("800x600") : size)};
    for (size_t i = 1; i < items.size(); ++i) {
      if (items[i].find('=') == std::string::npos || items[i][0] == '=')
        misuse("'" + items[i] + "' is not a setting NAME=VALUE");
      env.push_back(items[i]);
    }
    const int code = run({program}, env, err);
    if (code != 0) fail(what + " failed (exit " + std::to_string(code) + "): " + last_line(err));
    text = read_all(trace_path);
  }
  try {
    s.trace = replay::read_trace(text);
  } catch (const replay::ReadError& e) {
    fail(what + ":" + std::to_string(e.line) + ":" + std::to_string(e.column) + ": " + e.what());
  }
  s.lines = split_lines(text);
  for (const replay::Call& c : s.trace.calls) s.made.push_back(s.lines[c.line - 1]);
  if (file) {
    std::vector<std::string> argv = {tools_dir() + "/typelab-replay", what, "--output", png};
    if (!size.empty()) argv.insert(argv.end(), {"--size", size});
    const int code = run(argv, {"TYPELAB_TRACE=" + trace_path}, err);
    if (code != 0) fail(what + ": the replay failed: " + last_line(err));
    // The replay makes the trace's calls in its order, with calls of its
    // own between them (the paints a window asks for): pair them by name.
    std::vector<std::string> made, made_names;
    for (const std::string& line : split_lines(read_all(trace_path)))
      if (!line.empty() && line[0] != '#') {
        made.push_back(line);
        made_names.push_back(line.substr(0, line.find(' ')));
      }
    for (const auto& [i, j] : align(names(s.trace), made_names))
      if (i != kNone && j != kNone) s.made[i] = made[j];
  }
  s.picture = replay::read_png(png);
  if (s.picture.empty()) fail(what + ": no picture");
  return s;
}

// A line up to its comment, split at the blanks outside quotes.
std::vector<std::string> tokens(const std::string& line) {
  const std::string body = line.substr(0, replay::comment_start(line));
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (quoted && c == '\\' && i + 1 < body.size()) {
      cur += c;
      cur += body[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) {
      if (!cur.empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

// What a string's comment says of its box: "(x,y),(x,y),(x,y),(x,y)".
std::string box_of(const std::string& line) {
  const size_t cut = replay::comment_start(line);
  if (cut == std::string::npos) return "";
  const size_t at = line.find(" box ", cut);
  if (at == std::string::npos) return "";
  const size_t end = line.find(" end ", at);
  return line.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
}

// The string's number its comment gives ("text 3 box ..."); 0 for none.
size_t string_number(const std::string& line) {
  const size_t cut = replay::comment_start(line);
  size_t at = cut == std::string::npos ? cut : line.find(" text ", cut);
  if (at == std::string::npos) return 0;
  at += 6;
  const std::optional<long> n = replay::number_at(line, &at);
  return n && *n > 0 ? size_t(*n) : 0;
}

std::vector<POINTL> corners(const std::string& box) {
  std::vector<POINTL> p;
  std::istringstream in(box);
  POINTL q{};
  char a, b, c;
  while (in >> a >> q.x >> b >> q.y >> c) {
    p.push_back(q);
    in >> a;  // the comma between points, or the end
    if (!in) break;
  }
  return p;
}

void draw_line(replay::Picture& p, POINTL a, POINTL b, uint32_t rgb) {
  // World points, y up, to rows from the top.
  long x0 = a.x, y0 = p.height - 1 - a.y, x1 = b.x, y1 = p.height - 1 - b.y;
  const long dx = std::labs(x1 - x0), dy = -std::labs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  long err = dx + dy;
  for (int guard = 0; guard < 200000; ++guard) {
    if (x0 >= 0 && y0 >= 0 && x0 < p.width && y0 < p.height) p.rgb[size_t(y0) * size_t(p.width) + size_t(x0)] = rgb;
    if (x0 == x1 && y0 == y1) break;
    const long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void draw_boxes(replay::Picture& p, const Side& s, uint32_t rgb) {
  for (const std::string& line : s.made) {
    if (line.rfind("GpiCharStringAt ", 0) != 0) continue;
    const std::vector<POINTL> c = corners(box_of(line));
    if (c.size() != 4) continue;
    // Top left, bottom left, top right, bottom right.
    draw_line(p, c[0], c[2], rgb);
    draw_line(p, c[2], c[3], rgb);
    draw_line(p, c[3], c[1], rgb);
    draw_line(p, c[1], c[0], rgb);
  }
}

std::string setup(const Side& s) {
  return s.trace.setup.program + ", " + std::to_string(s.trace.setup.width) + "x" +
         std::to_string(s.trace.setup.height) + " at " + std::to_string(s.trace.setup.dpi) + " dpi";
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> runs;
  std::string output = "compare.png", size;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], value;
    if (a == "-h" || a == "--help") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--") {
      for (++i; i < argc; ++i) runs.emplace_back(argv[i]);
      break;
    }
    if (a.rfind("--", 0) == 0) {
      const size_t eq = a.find('=');
      if (eq != std::string::npos) {
        value = a.substr(eq + 1);
        a = a.substr(0, eq);
      } else if (i + 1 < argc) {
        value = argv[++i];
      } else {
        misuse(a + " needs a value");
      }
      if (a == "--output") {
        output = value;
      } else if (a == "--size") {
        int w = 0, h = 0;
        if (!replay::parse_size(value, &w, &h) || w < 1 || h < 1) misuse("--size must be WxH, got '" + value + "'");
        size = value;
      } else {
        misuse("unknown option '" + a + "'");
      }
      continue;
    }
    runs.push_back(a);
  }
  if (runs.size() != 2) misuse("two runs to compare, A and B");
  if (output.size() < 4 || output.substr(output.size() - 4) != ".png") misuse("--output must end in .png");

  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/typelab-compare-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  if (!mkdtemp(name.data())) fail(std::string("cannot make a private folder: ") + std::strerror(errno));
  scratch = name.data();
  if (std::atexit(remove_scratch) != 0) {
    remove_scratch();
    fail("cannot arrange to remove the private folder at exit");
  }
  unsetenv("TYPELAB_TRACE");

  const Side a = make_side(runs[0], "a", size), b = make_side(runs[1], "b", size);
  if (a.trace.setup.program != b.trace.setup.program)
    fail("A is a trace of " + (a.trace.setup.program.empty() ? "no program" : a.trace.setup.program) + " and B of " +
         (b.trace.setup.program.empty() ? "no program" : b.trace.setup.program) + ": two programs do not compare");

  std::printf("A: %s (%s)\nB: %s (%s)\n", a.name.c_str(), setup(a).c_str(), b.name.c_str(), setup(b).c_str());
  size_t changed = 0, only_a = 0, only_b = 0, moved = 0;
  bool first = true;
  std::string boxes;
  auto moved_box = [&](const replay::Call& x, const replay::Call& y, const std::string& lx, const std::string& ly) {
    ++moved;
    boxes += "  string " + std::to_string(string_number(lx)) + " (A:" + std::to_string(x.line) +
             ", B:" + std::to_string(y.line) + ") " + replay::text(x.text.data(), long(x.text.size())) + ": " +
             box_of(lx) + " -> " + box_of(ly) + "\n";
  };
  for (const auto& [i, j] : align(names(a.trace), names(b.trace))) {
    const replay::Call* x = i == kNone ? nullptr : &a.trace.calls[i];
    const replay::Call* y = j == kNone ? nullptr : &b.trace.calls[j];
    const std::string lx = x ? a.lines[x->line - 1] : "", ly = y ? b.lines[y->line - 1] : "";
    const std::string mx = x ? a.made[i] : "", my = y ? b.made[j] : "";
    const std::vector<std::string> tx = tokens(lx), ty = tokens(ly);
    if (x && y && tx == ty) {
      if (x->name == "GpiCharStringAt" && box_of(mx) != box_of(my)) moved_box(*x, *y, mx, my);
      continue;
    }
    if (first) {
      std::printf("first difference: A line %s, B line %s\n", x ? std::to_string(x->line).c_str() : "-",
                  y ? std::to_string(y->line).c_str() : "-");
      first = false;
    }
    if (x && y) {
      ++changed;
      std::printf("A:%zu %s\nB:%zu %s\n", x->line, lx.substr(0, replay::comment_start(lx)).c_str(), y->line,
                  ly.substr(0, replay::comment_start(ly)).c_str());
      const size_t arrow = size_t(std::find(tx.begin(), tx.end(), "->") - tx.begin());
      for (size_t k = 1; k < std::max(tx.size(), ty.size()); ++k) {
        const std::string u = k < tx.size() ? tx[k] : "(none)", v = k < ty.size() ? ty[k] : "(none)";
        if (u == v) continue;
        const std::string what = k < arrow        ? "argument " + std::to_string(k)
                                 : k == arrow + 1 ? std::string("result")
                                                  : "written back " + std::to_string(k - arrow - 1);
        std::printf("  %s: %s -> %s\n", what.c_str(), u.c_str(), v.c_str());
      }
      if (x->name == "GpiCharStringAt" && box_of(mx) != box_of(my)) moved_box(*x, *y, mx, my);
    } else if (x) {
      ++only_a;
      std::printf("A:%zu %s (not in B)\n", x->line, lx.substr(0, replay::comment_start(lx)).c_str());
    } else {
      ++only_b;
      std::printf("B:%zu %s (not in A)\n", y->line, ly.substr(0, replay::comment_start(ly)).c_str());
    }
  }
  if (!boxes.empty()) std::printf("text boxes that moved:\n%s", boxes.c_str());

  // A | B | difference, with a grey gap between the panes.
  const int w = std::max(a.picture.width, b.picture.width), h = std::max(a.picture.height, b.picture.height), gap = 8;
  replay::Picture pa = a.picture, pb = b.picture;
  draw_boxes(pa, a, 0x1E64FF);
  draw_boxes(pb, b, 0xFF6A00);
  replay::Picture out;
  out.width = 3 * w + 2 * gap;
  out.height = h;
  out.rgb.assign(size_t(out.width) * size_t(out.height), 0x808080);
  size_t pels = 0;
  for (int row = 0; row < h; ++row)
    for (int col = 0; col < w; ++col) {
      // Rows are matched from the bottom, where the world's origin is.
      const int ra = row - (h - a.picture.height), rb = row - (h - b.picture.height);
      const bool in_a = col < a.picture.width && ra >= 0, in_b = col < b.picture.width && rb >= 0;
      const size_t o = size_t(row) * size_t(out.width);
      if (in_a) out.rgb[o + size_t(col)] = pa.at(col, ra);
      if (in_b) out.rgb[o + size_t(w + gap + col)] = pb.at(col, rb);
      uint32_t d = 0xFFFFFF;
      const uint32_t u = in_a ? a.picture.at(col, ra) : 0x1000000, v = in_b ? b.picture.at(col, rb) : 0x1000000;
      if (u != v) {
        ++pels;
        // Red, the deeper the more the pel changed; a pel on one side only
        // is full red.
        int most = in_a && in_b ? 0 : 255;
        for (int shift : {16, 8, 0})
          if (in_a && in_b) most = std::max(most, std::abs(int((u >> shift) & 0xFF) - int((v >> shift) & 0xFF)));
        const int k = 255 - std::max(most, 64);
        d = 0xFF0000 | uint32_t(k) << 8 | uint32_t(k);
      }
      out.rgb[o + size_t(2 * (w + gap) + col)] = d;
    }
  std::printf(
      "calls that differ: %zu, only in A: %zu, only in B: %zu; strings whose boxes moved: %zu; pels that differ: %zu\n",
      changed, only_a, only_b, moved, pels);
  partial = output + ".partial.png";
  if (!replay::write_png(partial, out) || rename(partial.c_str(), output.c_str()) != 0)
    fail("cannot write \"" + output + "\"", 2);
  partial.clear();
  std::printf("picture: %s (A | B | difference)\n", output.c_str());
  return changed || only_a || only_b || moved || pels ? 1 : 0;
}
