/*
 * Starts a built program as a child process with its output, size, resolution and trace set
 * through the environment, waits for it, then gathers exit code, stderr, trace lines and painted
 * pixels into one Render. The files pass through a temporary directory that lasts only for that
 * call, so everything is read before returning. Traces of the test process itself are caught by
 * pointing PM_TRACE at a private file and resetting the tracer around the change.
 */
#include "offscreen.h"

#include "trace/trace.h"

#include <cairo.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

extern char** environ;

namespace testing_support {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "typelab-XXXXXX").string();
  // mkdtemp fills in the X's in place; on failure path_ stays empty and the destructor removes
  // nothing.
  if (mkdtemp(tmpl.data())) path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) std::filesystem::remove_all(path_, ec);
}

TraceCapture::TraceCapture() : path_(dir_.path() + "/trace.txt") {
  // The variable is set before the reset, so the reopened trace goes to the new file. dir_ is
  // declared before path_, so its directory already exists.
  setenv("PM_TRACE", path_.c_str(), 1);
  pm::trace::reset();
}

TraceCapture::~TraceCapture() {
  unsetenv("PM_TRACE");
  pm::trace::reset();
}

std::vector<std::string> TraceCapture::lines(const std::string& call) {
  pm::trace::reset();  // flushes; the next call opens the file again
  std::vector<std::string> out;
  std::ifstream in(path_);
  for (std::string l; std::getline(in, l);)
    if (call.empty() || l.rfind(call + " ", 0) == 0) out.push_back(l);
  return out;
}

std::vector<std::string> Render::calls(const std::string& call) const {
  std::vector<std::string> out;
  // The blank counts in the match, so "GpiLine" does not pick up "GpiLineTo".
  for (const std::string& l : trace)
    if (l.compare(0, call.size() + 1, call + " ") == 0) out.push_back(l);
  return out;
}

Image load_png(const std::string& path) {
  Image img;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    cairo_surface_flush(s);
    img.width = cairo_image_surface_get_width(s);
    img.height = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    img.pixels.resize(size_t(img.width) * size_t(img.height));
    for (int y = 0; y < img.height; ++y) {
      // Rows are found by stride, which may exceed width * 4.
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
      for (int x = 0; x < img.width; ++x) img.pixels[size_t(y) * size_t(img.width) + size_t(x)] = row[x] & 0xFFFFFF;
    }
  }
  cairo_surface_destroy(s);
  return img;
}

Render render(const std::string& program, const std::string& size, int dpi, const Env& env) {
  Render r;
  TempDir dir;
  std::string png = dir.path() + "/out.png", trace = dir.path() + "/trace.txt", err = dir.path() + "/stderr.txt";
  Env all = {{"PM_OUTPUT", png}, {"PM_SIZE", size}, {"PM_DPI", std::to_string(dpi)}, {"PM_TRACE", trace}};
  // An entry in env replaces the default of the same name; others are added.
  for (const auto& [k, v] : env) {
    bool found = false;
    for (auto& kv : all)
      if (kv.first == k) kv.second = v, found = true;
    if (!found) all.push_back({k, v});
  }

  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    std::string v = *e;
    bool replaced = v.rfind("DISPLAY=", 0) == 0;
    for (const auto& [k, val] : all) replaced = replaced || v.rfind(k + "=", 0) == 0;
    if (!replaced) vars.push_back(v);
  }
  for (const auto& [k, val] : all) vars.push_back(k + "=" + val);
  // Pointers are taken only once vars is complete, since growing it could move the strings.
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);

  std::string path = std::string(TYPELAB_BIN_DIR) + "/" + program;
  std::vector<char*> argv = {path.data(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, path.c_str(), &fa, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&fa);
  // posix_spawn returns the error number itself; exit_code stays -1.
  if (rc != 0) {
    r.error = "cannot start " + path + ": " + std::strerror(rc);
    return r;
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by signal 11 reports 139, as in a shell.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);

  std::ifstream e(err);
  std::stringstream ss;
  ss << e.rdbuf();
  r.error = ss.str();
  std::ifstream t(trace);
  for (std::string line; std::getline(t, line);) r.trace.push_back(line);
  r.image = load_png(png);
  return r;
}

}  // namespace testing_support
