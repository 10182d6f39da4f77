// typelab-sweep: runs one program again and again with TYPELAB_SET stepping
// one argument of one call over a range, each run annotated, and lays the
// pictures out in one strip, each with the value it was run with.
//
//   typelab-sweep PROGRAM CALL#N[:K]=VALUES --output STRIP.png
//                 [--size WxH] [--dpi N] [--columns C] [--steps DIR]
//
// VALUES is a list, "V1;V2;...", each as TYPELAB_SET takes it, or a range
// "FROM..TO/STEPS" of numbers or pairs "(a,b)" stepped evenly, ends
// included (whole numbers stay whole where both ends are). --steps keeps
// each run's picture as DIR/step-NN.png. The programs are those in the
// folder bin/ beside this tool's folder, else its own. Exit code 1 when a run fails (its
// message is shown), 2 for a wrong command line.
#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

[[noreturn]] void usage(const std::string& why) {
  std::fprintf(stderr,
               "typelab-sweep: %s\nusage: typelab-sweep PROGRAM CALL#N[:K]=VALUES --output STRIP.png [--size WxH] "
               "[--dpi N] [--columns C] [--steps DIR]\n",
               why.c_str());
  std::exit(2);
}

[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "typelab-sweep: %s\n", why.c_str());
  std::exit(1);
}

// A number as the trace writes one: up to four fraction digits.
std::string decimal(double v, bool whole) {
  if (whole) return std::to_string(std::lround(v));
  std::ostringstream digits;
  digits << std::fixed << std::setprecision(4) << v;
  std::string s = digits.str();
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

// A number or pair "(a,b)": its parts, and whether all are whole.
std::optional<std::vector<double>> parts(const std::string& s, bool* whole) {
  std::string inner = s;
  if (s.size() > 2 && s.front() == '(' && s.back() == ')') inner = s.substr(1, s.size() - 2);
  std::vector<double> out;
  std::stringstream in(inner);
  for (std::string p; std::getline(in, p, ',');) {
    char* end = nullptr;
    const double v = std::strtod(p.c_str(), &end);
    if (p.empty() || *end) return std::nullopt;
    *whole = *whole && p.find('.') == std::string::npos;
    out.push_back(v);
  }
  if (out.empty() || out.size() > 2 || (out.size() == 2) != (inner != s)) return std::nullopt;
  return out;
}

// The values VALUES stands for.
std::vector<std::string> values(const std::string& text) {
  std::vector<std::string> out;
  const size_t dots = text.find(".."), slash = text.rfind('/');
  if (dots == std::string::npos) {
    std::stringstream in(text);
    for (std::string v; std::getline(in, v, ';');)
      if (!v.empty()) out.push_back(v);
    if (out.empty()) usage("no values in '" + text + "'");
    return out;
  }
  if (slash == std::string::npos || slash < dots) usage("a range is FROM..TO/STEPS, got '" + text + "'");
  bool whole = true;
  const auto from = parts(text.substr(0, dots), &whole), to = parts(text.substr(dots + 2, slash - dots - 2), &whole);
  int steps = 0;
  const char* const last = text.data() + text.size();
  if (std::from_chars(text.data() + slash + 1, last, steps).ptr != last) steps = 0;  // not a whole number
  if (!from || !to || from->size() != to->size() || steps < 2 || steps > 256)
    usage("a range is FROM..TO/STEPS of numbers or pairs (a,b) and 2 to 256 steps, got '" + text + "'");
  for (int i = 0; i < steps; ++i) {
    const double t = double(i) / (steps - 1);
    std::string v;
    for (size_t k = 0; k < from->size(); ++k)
      v += (k ? "," : "") + decimal((*from)[k] + t * ((*to)[k] - (*from)[k]), whole);
    out.push_back(from->size() == 2 ? "(" + v + ")" : v);
  }
  return out;
}

// Runs the program with `env` added; its standard error goes to `log`.
int run(const std::string& program, const std::vector<std::string>& env, const std::string& log) {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    bool replaced = false;
    for (const std::string& mine : env)
      replaced = replaced || entry.substr(0, entry.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
    if (!replaced && entry.rfind("DISPLAY=", 0) != 0) all.push_back(entry);
  }
  all.insert(all.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& e : all) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  pid_t pid;
  const int error = posix_spawn(&pid, path.c_str(), &files, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (error) fail("cannot run " + program + ": " + std::strerror(error));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

struct Destroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> plain;
  std::string output, size = "800x600", dpi = "96", steps_dir;
  int columns = 4;
  bool options = true;  // until a "--"
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i], given;
    if (!options || a.rfind("--", 0) != 0) {
      plain.push_back(a);
      continue;
    }
    if (a == "--") {
      options = false;
      continue;
    }
    // --NAME VALUE or --NAME=VALUE
    const size_t eq = a.find('=');
    const bool inline_value = eq != std::string::npos;
    if (inline_value) {
      given = a.substr(eq + 1);
      a = a.substr(0, eq);
    }
    auto value = [&]() -> std::string {
      if (inline_value) return given;
      if (i + 1 >= argc) usage(a + " needs a value");
      return argv[++i];
    };
    if (a == "--output") {
      output = value();
    } else if (a == "--size") {
      size = value();
    } else if (a == "--dpi") {
      dpi = value();
    } else if (a == "--steps") {
      steps_dir = value();
    } else if (a == "--columns") {
      const std::string v = value();
      const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), columns);
      if (ec != std::errc() || end != v.data() + v.size()) usage("--columns takes a whole number, got " + v);
    } else {
      usage("unknown option " + a);
    }
  }
  if (plain.size() != 2) usage("a program and one CALL#N=VALUES are needed");
  if (output.empty()) usage("--output STRIP.png is needed");
  if (columns < 1 || columns > 64) usage("--columns takes 1 to 64");
  const std::string& setting = plain[1];
  const size_t eq = setting.find('=');
  if (eq == std::string::npos) usage("the setting is CALL#N[:K]=VALUES, got '" + setting + "'");
  const std::vector<std::string> list = values(setting.substr(eq + 1));

  // The build's bin/ beside tools/, or where it is installed, its own folder.
  const fs::path tools = fs::canonical("/proc/self/exe").parent_path();
  std::string program = (tools.parent_path() / "bin" / plain[0]).string();
  if (access(program.c_str(), X_OK) != 0) program = (tools / plain[0]).string();
  if (access(program.c_str(), X_OK) != 0)
    fail("no program " + plain[0] + " in " + (tools.parent_path() / "bin").string());
  char scratch[] = "/tmp/typelab-sweep-XXXXXX";
  if (!mkdtemp(scratch)) fail(std::string("cannot make a scratch folder: ") + std::strerror(errno));
  const fs::path dir = steps_dir.empty() ? fs::path(scratch) : fs::path(steps_dir);
  fs::create_directories(dir);

  // Each step's annotated picture.
  std::vector<std::unique_ptr<cairo_surface_t, Destroy>> pictures;
  for (size_t i = 0; i < list.size(); ++i) {
    char name[32];
    // At most 256 steps: always fits.
    (void)std::snprintf(name, sizeof name, "step-%02zu.png", i + 1);
    const std::string png = (dir / name).string(), log = std::string(scratch) + "/log.txt";
    const std::string set = setting.substr(0, eq + 1) + list[i];
    const int code = run(program,
                         {"TYPELAB_SET=" + set, "TYPELAB_ANNOTATE=1", "TYPELAB_OUTPUT=" + png, "TYPELAB_SIZE=" + size,
                          "TYPELAB_DPI=" + dpi},
                         log);
    std::ifstream in(log);
    std::string first;
    std::getline(in, first);
    if (code != 0) fail(set + ": " + (first.empty() ? "exit code " + std::to_string(code) : first));
    if (!first.empty()) std::fprintf(stderr, "%s\n", first.c_str());  // a warning of the run
    pictures.emplace_back(cairo_image_surface_create_from_png(png.c_str()));
    if (cairo_surface_status(pictures.back().get()) != CAIRO_STATUS_SUCCESS) fail("cannot read " + png);
  }

  // The strip: the pictures at a third of their size, COLUMNS a row, each
  // with the value under it.
  const int w = cairo_image_surface_get_width(pictures[0].get()), h = cairo_image_surface_get_height(pictures[0].get());
  const double scale = std::min(1.0, 320.0 / std::max(1, w));
  const int cw = int(std::ceil(w * scale)), ch = int(std::ceil(h * scale)), caption = 22, gap = 8;
  const int cols = std::min<int>(columns, int(pictures.size())), rows = int((pictures.size() + cols - 1) / cols);
  std::unique_ptr<cairo_surface_t, Destroy> strip(
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, gap + cols * (cw + gap), gap + rows * (ch + caption + gap)));
  std::unique_ptr<cairo_t, Destroy> c(cairo_create(strip.get()));
  cairo_set_source_rgb(c.get(), 0.93, 0.93, 0.93);
  cairo_paint(c.get());
  cairo_select_font_face(c.get(), "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(c.get(), 12);
  for (size_t i = 0; i < pictures.size(); ++i) {
    const size_t column = i % size_t(cols), row = i / size_t(cols);
    const double x = gap + double(column) * (cw + gap), y = gap + double(row) * (ch + caption + gap);
    cairo_save(c.get());
    cairo_translate(c.get(), x, y);
    cairo_scale(c.get(), scale, scale);
    cairo_set_source_surface(c.get(), pictures[i].get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c.get()), CAIRO_FILTER_GOOD);
    cairo_paint(c.get());
    cairo_restore(c.get());
    cairo_set_source_rgb(c.get(), 0.1, 0.1, 0.1);
    cairo_move_to(c.get(), x + 2, y + ch + 15);
    const std::string label = std::to_string(i + 1) + ": " + setting.substr(0, eq + 1) + list[i];
    cairo_show_text(c.get(), label.c_str());
  }
  const std::string temp = output + ".part";
  if (cairo_surface_write_to_png(strip.get(), temp.c_str()) != CAIRO_STATUS_SUCCESS ||
      std::rename(temp.c_str(), output.c_str()) != 0) {
    // Already failing: a part file that will not go is left for the user.
    (void)std::remove(temp.c_str());
    fail("cannot write " + output);
  }
  // What cairo keeps for the caption's font goes with the rest.
  c.reset();
  strip.reset();
  pictures.clear();
  cairo_debug_reset_static_data();
  std::error_code ignored;
  if (steps_dir.empty())
    fs::remove_all(scratch, ignored);
  else
    fs::remove(fs::path(scratch) / "log.txt", ignored), fs::remove(scratch, ignored);
  return 0;
}
