// typelab_gallery: paints every built program off-screen, one after another,
// with no display and none of the caller's TYPELAB_ settings, for
// `typelab gallery` and `typelab pictures`.
//
//   typelab_gallery --build=DIR --source=DIR [--format=png|svg|pdf] [--size=WxH]
//       DIR/gallery/FORMAT/: NAME.FORMAT of each program, index.html and,
//       for PNG, the contact sheet gallery.png. The folder is replaced only
//       once the new one is complete.
//   typelab_gallery --build=DIR --source=DIR --pictures
//       docs/pictures/NAME.png and docs/traces/NAME.trace at 800x600 with
//       the faces of docs/pictures/fonts.conf alone, the annotated pictures
//       and the contact sheet docs/gallery.png; pictures of programs the
//       build no longer has are removed.
//
// The programs come in the order of docs/programs.tsv, then any others the
// build has (<build>/programs.txt). Exits 1 when any program fails.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The pictures whose text is worth reading: the page and the contact sheet
// show them larger than the others.
const std::vector<std::string> kTextHeavy = {"tlheights", "tlfaces", "TypeRoll"};
// The programs whose annotated pictures (TYPELAB_ANNOTATE=1) the README shows.
const std::vector<std::string> kAnnotated = {"tlslant", "tlturn2", "tlmirror", "StrokeCap", "tlalign", "tlumbra"};
// tlturn's sixteen character angles, which the README's sweep steps its
// first one through.
const char kTlturnFan[] =
    "(100,0);(92,38);(70,70);(38,92);(0,99);(-38,92);(-70,70);(-92,38);(-99,0);(-92,-38);(-70,-70);(-38,-92);(0,-99);"
    "(38,-92);(70,-70);(92,-38)";
constexpr auto kTimeout = std::chrono::seconds(120);

bool contains(const std::vector<std::string>& list, const std::string& s) {
  return std::find(list.begin(), list.end(), s) != list.end();
}

std::vector<std::string> lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) out.push_back(line);
  return out;
}

struct Program {
  std::string name, about;
};

// The built programs, described ones first in the order of the table.
std::vector<Program> programs(const fs::path& source, const fs::path& build) {
  const std::vector<std::string> built = lines(build / "programs.txt");
  std::vector<Program> out;
  for (const std::string& line : lines(source / "docs/programs.tsv")) {
    const size_t tab = line.find('\t');
    Program p{line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1)};
    if (contains(built, p.name)) out.push_back(p);
  }
  for (const std::string& name : built)
    if (std::none_of(out.begin(), out.end(), [&](const Program& p) { return p.name == name; }))
      out.push_back({name, ""});
  return out;
}

// Runs `argv` with the caller's environment less DISPLAY and every TYPELAB_
// setting, plus `env`; its output goes to `log`. The exit code, 124 when it
// ran past the timeout (and was killed), 127 when it could not be started.
int run(const std::vector<std::string>& argv, const std::vector<std::string>& env, const fs::path& log) {
  std::vector<std::string> all;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "TYPELAB_", 8) != 0 && std::strncmp(*e, "DISPLAY=", 8) != 0) all.push_back(*e);
  // A later NAME= replaces an earlier one.
  for (const std::string& e : env) {
    const std::string name = e.substr(0, e.find('=') + 1);
    std::erase_if(all, [&](const std::string& a) { return a.rfind(name, 0) == 0; });
    all.push_back(e);
  }
  std::vector<char*> cargv, cenv;
  for (const std::string& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
  for (const std::string& e : all) cenv.push_back(const_cast<char*>(e.c_str()));
  cargv.push_back(nullptr);
  cenv.push_back(nullptr);
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return 127;
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(127);
    ::execve(cargv[0], cargv.data(), cenv.data());
    ::_exit(127);
  }
  ::close(out);
  if (pid < 0) return 127;
  const auto deadline = std::chrono::steady_clock::now() + kTimeout;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return 124;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string joined(const std::vector<std::string>& list, const char* sep) {
  std::string out;
  for (const std::string& s : list) out += (out.empty() ? "" : sep) + s;
  return out;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A trace without its header's process id, which no two runs share.
std::string without_pid(std::string trace) {
  const size_t at = trace.find(" pid "), end = trace.find(' ', at + 5), line = trace.find('\n');
  if (at < line && end < line) trace.erase(at, end - at);
  return trace;
}

// Moves the new file `made` over `committed` where they differ (a trace's
// process id aside), so that painting what is already there changes no file.
void place(const fs::path& made, const fs::path& committed) {
  const std::string a = contents(made), b = contents(committed);
  const bool same = made.extension() == ".trace" ? without_pid(a) == without_pid(b) : a == b;
  std::error_code ec;
  if (same) return;
  // Copied beside the committed file first, which may be on another file system.
  const fs::path next = committed.string() + ".new";
  if (fs::copy_file(made, next, fs::copy_options::overwrite_existing, ec)) fs::rename(next, committed, ec);
  if (ec) std::fprintf(stderr, "typelab_gallery: cannot write %s: %s\n", committed.c_str(), ec.message().c_str());
}

struct Tool {
  fs::path source, build;
  std::string format = "png", size = "800x600";
  int failures = 0;

  fs::path bin(const std::string& name) const { return build / "bin" / name; }

  // Paints `name` into `picture`; says how it went on stderr.
  bool paint(const std::string& name, const fs::path& picture, const fs::path& log, std::vector<std::string> env,
             std::string* why) {
    env.push_back("TYPELAB_OUTPUT=" + picture.string());
    env.push_back("TYPELAB_SIZE=" + size);
    env.push_back("TYPELAB_DPI=96");
    std::error_code ec;
    fs::remove(picture, ec);
    const int rc = run({bin(name).string()}, env, log);
    const auto bytes = fs::file_size(picture, ec);
    if (rc == 0 && !ec && bytes > 0) return true;
    *why = rc == 124 ? "timed out" : rc == 0 ? "no picture written" : "exit code " + std::to_string(rc);
    ++failures;
    return false;
  }

  bool sheet(const fs::path& dir, const fs::path& png, const std::vector<Program>& list,
             const std::vector<std::string>& env, const fs::path& log) {
    std::vector<std::string> argv = {bin("typelab_sheet").string(),
                                     "--pictures",
                                     dir.string(),
                                     "--descriptions",
                                     (source / "docs/programs.tsv").string(),
                                     "--output",
                                     png.string(),
                                     "--dpi",
                                     "96",
                                     "--full",
                                     joined(kTextHeavy, ",")};
    for (const Program& p : list) argv.push_back(p.name);
    return run(argv, env, log) == 0;
  }

  int gallery(const std::vector<Program>& list) {
    const fs::path final_dir = build / "gallery" / format;
    const fs::path dir = build / "gallery" / ("." + format + ".new");
    const fs::path cache = build / "gallery" / ".cache";
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove_all(cache, ec);
    if (!fs::create_directories(dir, ec) || ec) {
      std::fprintf(stderr, "typelab_gallery: cannot make %s\n", dir.c_str());
      return 1;
    }
    // A fontconfig cache of the run's own, so that no stale one is read.
    const std::vector<std::string> env = {"XDG_CACHE_HOME=" + cache.string()};
    std::string shown = "The text-heavy ones (" + joined(kTextHeavy, ", ") +
                        ") are shown at full size, the others at half size or less; each picture links to itself "
                        "at full size.";
    // Browsers show a PDF on a page of its own, not in an <img>.
    if (format == "pdf") shown = "Each name links to its PDF, which a browser shows on a page of its own.";
    if (format == "png") shown += " All of them on one page: <a href=\"gallery.png\">gallery.png</a>.";
    std::ostringstream page;
    page << "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         << "<title>TypeLab gallery (" << size << ", 96 dpi, " << format << ")</title>\n"
         << "<style>\nbody { font-family: sans-serif; margin: 1em; background: #eee; }\n"
         << ".sheet { display: flex; flex-wrap: wrap; gap: 1em; }\n"
         << "figure { margin: 0; padding: .5em; background: #fff; border: 1px solid #ccc; max-width: 400px; }\n"
         << "figure img { display: block; max-width: 400px; height: auto; }\n"
         << "figure.full { max-width: none; }\nfigure.full img { max-width: none; }\n"
         << "figcaption { margin-top: .3em; }\nfigcaption code { font-weight: bold; }\n"
         << ".failed { color: #b00; }\n</style>\n</head>\n<body>\n"
         << "<h1>TypeLab gallery, " << size << ", " << format << "</h1>\n"
         << "<p>Each program painted off-screen at " << size << " pels and 96 dpi. " << shown << "</p>\n"
         << "<div class=\"sheet\">\n";
    for (const Program& p : list) {
      const std::string file = p.name + "." + format, about = p.about.empty() ? "" : ": " + escape(p.about);
      const fs::path log = dir / (p.name + ".log");
      std::string why;
      if (!paint(p.name, dir / file, log, env, &why)) {
        std::fprintf(stderr, "typelab: %s: FAILED (%s; output in %s)\n", p.name.c_str(), why.c_str(),
                     (final_dir / log.filename()).c_str());
        page << "<figure><figcaption class=\"failed\"><code>" << p.name << "</code>: failed (" << why
             << ")</figcaption></figure>\n";
        continue;
      }
      std::fprintf(stderr, "typelab: %s: ok\n", p.name.c_str());
      fs::remove(log, ec);
      if (format == "pdf") {
        page << "<figure><a href=\"" << file << "\">" << file << "</a><figcaption><code>" << p.name << "</code>"
             << about << "</figcaption></figure>\n";
      } else {
        page << "<figure" << (contains(kTextHeavy, p.name) ? " class=\"full\"" : "") << "><a href=\"" << file
             << "\"><img src=\"" << file << "\" alt=\"" << p.name << "\"></a><figcaption><code>" << p.name << "</code>"
             << about << "</figcaption></figure>\n";
      }
    }
    page << "</div>\n</body>\n</html>\n";
    std::ofstream(dir / "index.html") << page.str();
    if (format == "png" && !sheet(dir, dir / "gallery.png", list, env, dir / "sheet.log")) {
      std::fprintf(stderr, "typelab: the contact sheet could not be made (see %s)\n",
                   (final_dir / "sheet.log").c_str());
      ++failures;
    }
    fs::remove_all(cache, ec);
    fs::remove_all(final_dir, ec);
    fs::rename(dir, final_dir, ec);
    if (ec) {
      std::fprintf(stderr, "typelab_gallery: cannot move the gallery to %s: %s\n", final_dir.c_str(),
                   ec.message().c_str());
      return 1;
    }
    std::fprintf(stderr, "typelab: gallery: %s\n", (final_dir / "index.html").c_str());
    if (failures) std::fprintf(stderr, "typelab: %d program(s) failed\n", failures);
    return failures ? 1 : 0;
  }

  int pictures(const std::vector<Program>& list) {
    const fs::path docs = source / "docs", pics = docs / "pictures", traces = docs / "traces";
    const fs::path scratch = build / ".pictures";
    std::error_code ec;
    fs::remove_all(scratch, ec);
    fs::create_directories(scratch / "config", ec);
    fs::create_directories(pics / "annotated", ec);
    fs::create_directories(traces, ec);
    // No user configuration (a home and configuration folder that are
    // empty), a cache of the run's own, and the faces of fonts.conf alone,
    // so that the pictures are the same on every machine with the packages.
    const std::vector<std::string> env = {
        "HOME=" + scratch.string(), "XDG_CONFIG_HOME=" + (scratch / "config").string(),
        "XDG_CACHE_HOME=" + (scratch / "cache").string(), "FONTCONFIG_FILE=" + (pics / "fonts.conf").string()};
    auto report = [&](const std::string& what, const fs::path& log, bool ok, const std::string& why) {
      if (ok) return (void)std::fprintf(stderr, "typelab: %s\n", what.c_str());
      std::fprintf(stderr, "typelab: %s: FAILED (%s)\n", what.c_str(), why.c_str());
      std::ifstream in(log);
      std::fputs(std::string(std::istreambuf_iterator<char>(in), {}).c_str(), stderr);
    };
    std::set<std::string> names;
    for (const Program& p : list) {
      names.insert(p.name);
      const fs::path trace = scratch / (p.name + ".trace"), log = scratch / (p.name + ".log");
      std::vector<std::string> with = env;
      with.push_back("TYPELAB_TRACE=" + trace.string());
      std::string why;
      const bool ok = paint(p.name, scratch / (p.name + ".png"), log, with, &why);
      if (ok) {
        place(scratch / (p.name + ".png"), pics / (p.name + ".png"));
        place(trace, traces / (p.name + ".trace"));
      }
      report(p.name + ": docs/pictures/" + p.name + ".png, docs/traces/" + p.name + ".trace", log, ok, why);
    }
    for (const std::string& name : kAnnotated) {
      if (!names.count(name)) continue;
      std::vector<std::string> with = env;
      with.push_back("TYPELAB_ANNOTATE=1");
      const fs::path log = scratch / (name + ".annotated.log"), png = scratch / (name + ".annotated.png");
      std::string why;
      const bool ok = paint(name, png, log, with, &why);
      if (ok) place(png, pics / "annotated" / (name + ".png"));
      report(name + ": docs/pictures/annotated/" + name + ".png", log, ok, why);
    }
    // A run with one call changed and a sweep, as the README shows them.
    fs::create_directories(pics / "live", ec);
    if (names.count("tlslant") && names.count("tlturn")) {
      std::vector<std::string> with = env;
      with.insert(with.end(), {"TYPELAB_ANNOTATE=1", "TYPELAB_SET=GpiSetCharBox#1=(42.625,42.625)"});
      const fs::path log = scratch / "live.log", png = scratch / "tlslant-box-doubled.png";
      std::string why;
      bool ok = paint("tlslant", png, log, with, &why);
      if (ok) place(png, pics / "live" / "tlslant-box-doubled.png");
      const fs::path strip = scratch / "tlturn-sweep.png";
      if (ok) {
        const std::string sweep = (build / "tools" / "typelab-sweep").string();
        ok = run({sweep, "tlturn", std::string("GpiSetCharAngle#1=") + kTlturnFan, "--output", strip.string()}, env,
                 log) == 0;
        if (ok) {
          place(strip, pics / "live" / "tlturn-sweep.png");
        } else {
          why = "typelab-sweep failed";
          ++failures;
        }
      }
      report("docs/pictures/live/tlslant-box-doubled.png, docs/pictures/live/tlturn-sweep.png", log, ok, why);
    }
    // Pictures of programs the build no longer has, or no longer annotated.
    for (const auto& [folder, keep] :
         {std::pair{pics, names}, std::pair{pics / "annotated", std::set(kAnnotated.begin(), kAnnotated.end())}})
      for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& f = entry.path();
        if (f.extension() != ".png" || keep.count(f.stem().string())) continue;
        fs::remove(f, ec);
        if (folder == pics) fs::remove(traces / (f.stem().string() + ".trace"), ec);
        std::fprintf(stderr, "typelab: removed %s: no such program, or not annotated\n",
                     fs::relative(f, source).c_str());
      }
    if (failures) {
      std::fprintf(stderr, "typelab: %d program(s) failed; docs/gallery.png not made\n", failures);
      return 1;
    }
    const bool ok = sheet(pics, scratch / "gallery.png", list, env, scratch / "sheet.log");
    if (ok) place(scratch / "gallery.png", docs / "gallery.png");
    report("contact sheet: docs/gallery.png", scratch / "sheet.log", ok, "typelab_sheet failed");
    fs::remove_all(scratch, ec);
    return ok ? 0 : 1;
  }
};

bool take(const char* arg, const char* name, std::string* value) {
  const size_t n = std::strlen(name);
  if (std::strncmp(arg, name, n) != 0 || arg[n] != '=') return false;
  *value = arg + n + 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Tool tool;
  bool pictures = false;
  for (int i = 1; i < argc; ++i) {
    std::string v;
    if (take(argv[i], "--build", &v)) {
      tool.build = v;
    } else if (take(argv[i], "--source", &v)) {
      tool.source = v;
    } else if (take(argv[i], "--format", &v)) {
      std::transform(v.begin(), v.end(), v.begin(), [](unsigned char c) { return std::tolower(c); });
      tool.format = v;
    } else if (take(argv[i], "--size", &v)) {
      tool.size = v;
    } else if (std::strcmp(argv[i], "--pictures") == 0) {
      pictures = true;
    } else {
      std::fprintf(stderr, "typelab_gallery: unknown argument \"%s\"\n", argv[i]);
      return 2;
    }
  }
  if (tool.build.empty() || tool.source.empty() ||
      (tool.format != "png" && tool.format != "svg" && tool.format != "pdf")) {
    std::fprintf(stderr,
                 "usage: typelab_gallery --build=DIR --source=DIR [--format=png|svg|pdf] [--size=WxH] | "
                 "[--pictures]\n");
    return 2;
  }
  const std::vector<Program> list = programs(tool.source, tool.build);
  if (list.empty()) {
    std::fprintf(stderr, "typelab_gallery: the build has no programs (%s)\n", (tool.build / "programs.txt").c_str());
    return 1;
  }
  return pictures ? tool.pictures(list) : tool.gallery(list);
}
