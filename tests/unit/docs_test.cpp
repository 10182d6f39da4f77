// The README and the manual pages say what is so: the trace example is a
// real run's, every setting the library reads is documented, the pages
// format without a warning, and the links of the installed documentation
// resolve.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/process.h"
#include "support/render.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

const std::string kSource = TYPELAB_SOURCE_DIR;
const fs::path kBuild = fs::path(TYPELAB_BIN_DIR).parent_path();

std::string read_file(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Runs a shell command; its exit status and what it printed on both streams.
std::pair<int, std::string> shell(const std::string& command) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return {-1, "popen failed"};
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  const int status = pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// The lines of the README's code block that follows `heading`.
std::vector<std::string> code_block(const std::string& readme, const std::string& heading) {
  const size_t at = readme.find("\n" + heading + "\n");
  if (at == std::string::npos) return {};
  const size_t open = readme.find("\n```\n", at);
  const size_t close = readme.find("\n```\n", open + 1);
  if (open == std::string::npos || close == std::string::npos) return {};
  return lines_of(readme.substr(open + 5, close - open - 4));
}

// A trace header's process id, which no two runs share, as "N".
std::string without_pid(const std::string& line) {
  return std::regex_replace(line, std::regex(" pid [0-9]+ "), " pid N ");
}

// The README's trace example is the start of a real run of tlslant in the
// fonts the pictures are made with; the installed man page shows the same.
TEST(Docs, TraceExampleIsTheStartOfARealRun) {
  const std::vector<std::string> shown = code_block(read_file(kSource + "/README.md"), "## The call trace");
  ASSERT_GT(shown.size(), 5u) << "README.md: no trace example under \"## The call trace\"";

  testing_support::TempDir home;
  const testing_support::Render r = testing_support::render("tlslant", "800x600", 96,
                                                            {{"FONTCONFIG_FILE", kSource + "/docs/pictures/fonts.conf"},
                                                             {"HOME", home.path()},
                                                             {"XDG_CONFIG_HOME", home.file("config")},
                                                             {"XDG_CACHE_HOME", home.file("cache")}});
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const std::vector<std::string>& ran = r.trace.raw();
  ASSERT_GE(ran.size(), shown.size());
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(without_pid(shown[i]), without_pid(ran[i])) << "line " << i + 1;

  // The page, made from the README, holds the same lines, escaped for roff.
  std::string page = read_file(kBuild / "man/man7/typelab.7");
  ASSERT_FALSE(page.empty()) << "no " << kBuild / "man/man7/typelab.7";
  page = std::regex_replace(page, std::regex(R"(\\-)"), "-");
  page = std::regex_replace(page, std::regex(R"(\\e)"), "\\");
  for (const std::string& line : shown) EXPECT_NE(page.find("\n" + line + "\n"), std::string::npos) << line;
}

// The names docs/programs.tsv describes, in its order.
std::vector<std::string> described_programs() {
  std::vector<std::string> names;
  for (const std::string& line : lines_of(read_file(kSource + "/docs/programs.tsv")))
    if (const size_t tab = line.find('\t'); tab != std::string::npos) names.push_back(line.substr(0, tab));
  return names;
}

// docs/programs.tsv describes exactly the programs the build makes, and the
// README's table of programs describes each as it does (which `list`, the
// gallery and the pages use).
TEST(Docs, ReadmeDescribesEveryProgramAsTheListDoes) {
  std::set<std::string> built;
  std::istringstream csv(TYPELAB_PROGRAMS);
  for (std::string name; std::getline(csv, name, ',');) built.insert(name);
  const std::vector<std::string> names = described_programs();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), built);

  const std::string readme = read_file(kSource + "/README.md");
  for (const std::string& line : lines_of(read_file(kSource + "/docs/programs.tsv"))) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string row = "\n| `" + line.substr(0, tab) + "` | " + line.substr(tab + 1) + " |";
    EXPECT_NE(readme.find(row), std::string::npos) << "README.md has no row" << row;
  }
}

// Every TYPELAB_ setting the library names is in the README's Settings
// table and in every page's ENVIRONMENT, with XDG_CACHE_HOME and DISPLAY.
TEST(Docs, EverySettingIsDocumented) {
  std::set<std::string> read = {"DISPLAY", "XDG_CACHE_HOME"};
  // The settings unit names each setting it reads as a string literal.
  const std::regex getenv_call(R"re("(TYPELAB_[A-Z_]+)")re");
  for (const auto& e : fs::recursive_directory_iterator(kSource + "/platform")) {
    if (e.path().extension() != ".cpp" && e.path().extension() != ".h") continue;
    const std::string text = read_file(e.path());
    for (std::sregex_iterator m(text.begin(), text.end(), getenv_call), end; m != end; ++m)
      if ((*m)[1].str().rfind("TYPELAB_", 0) == 0) read.insert((*m)[1].str());
  }
  ASSERT_GE(read.size(), 5u);

  const std::string readme = read_file(kSource + "/README.md");
  const size_t settings = readme.find("\n## Settings\n");
  ASSERT_NE(settings, std::string::npos);
  const std::string table = readme.substr(settings, readme.find("\n## ", settings + 1) - settings);
  std::vector<fs::path> pages = {kBuild / "man/man7/typelab.7", kBuild / "man/man1/tlslant.1"};
  for (const std::string& name : read) {
    EXPECT_NE(table.find("\n| `" + name + "` |"), std::string::npos) << name << " is not in the README's Settings";
    for (const fs::path& page : pages)
      EXPECT_NE(read_file(page).find("\n.B " + name + "\n"), std::string::npos) << name << " is not in " << page;
  }
}

// The build makes typelab(7), typelab-replay(1) and a page per described
// program, and no other; groff formats each without a warning.
TEST(Docs, ManPagesFormatWithoutWarnings) {
  std::set<std::string> want = {"man7/typelab.7", "man1/typelab-replay.1"}, made;
  for (const std::string& name : described_programs()) want.insert("man1/" + name + ".1");
  for (const auto& e : fs::recursive_directory_iterator(kBuild / "man")) {
    if (!e.is_regular_file()) continue;
    made.insert(fs::relative(e.path(), kBuild / "man").string());
    const auto [status, out] = shell("groff -man -Tutf8 -ww -z " + testing_support::shell_quote(e.path()));
    EXPECT_EQ(status, 0) << e.path();
    EXPECT_EQ(out, "") << e.path();
  }
  EXPECT_EQ(made, want);
}

// The relative links and pictures of a Markdown file, without fragments.
std::vector<std::string> relative_links(const std::string& md) {
  std::vector<std::string> links;
  const std::regex link(R"re(\]\(([^)\s]+)\)|(?:src|href)="([^"]+)")re");
  for (std::sregex_iterator m(md.begin(), md.end(), link), end; m != end; ++m) {
    std::string target = (*m)[1].matched ? (*m)[1].str() : (*m)[2].str();
    target = target.substr(0, target.find('#'));
    if (target.empty() || target.find("://") != std::string::npos || target.rfind("mailto:", 0) == 0) continue;
    links.push_back(target);
  }
  return links;
}

// Every relative link of every Markdown file under `root` resolves.
void expect_links_resolve(const fs::path& root, int at_least) {
  int files = 0;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (e.path().extension() != ".md") continue;
    ++files;
    for (const std::string& target : relative_links(read_file(e.path())))
      EXPECT_TRUE(fs::exists(e.path().parent_path() / target)) << e.path() << " links to " << target;
  }
  EXPECT_GE(files, at_least) << root;
}

TEST(Docs, LinksResolveInTheSourceTree) {
  for (const char* file : {"README.md", "CONTRIBUTING.md"})
    for (const std::string& target : relative_links(read_file(kSource + "/" + file)))
      EXPECT_TRUE(fs::exists(kSource + "/" + target)) << file << " links to " << target;
  expect_links_resolve(kSource + "/docs", 4);
}

// `cmake --install` puts the README where its links resolve, and the man
// pages where man finds them.
TEST(Docs, InstalledDocumentationHoldsTogether) {
  testing_support::TempDir prefix;
  const auto [status, out] = shell("cmake --install " + testing_support::shell_quote(kBuild) + " --prefix " +
                                   testing_support::shell_quote(prefix.path()));
  ASSERT_EQ(status, 0) << out;
  const fs::path doc = fs::path(prefix.path()) / "share/doc/typelab";
  ASSERT_TRUE(fs::exists(doc / "README.md"));
  expect_links_resolve(doc, 6);  // README, CONTRIBUTING and the pages under docs/
  for (const char* page : {"typelab.7", "tlslant.1", "StrokeCap.1"}) {
    const std::string name = fs::path(page).stem().string(), section = fs::path(page).extension().string().substr(1);
    const auto [found, where] =
        shell("man -M " + testing_support::shell_quote(prefix.path() + "/share/man") + " -w " + section + " " + name);
    EXPECT_EQ(found, 0) << page << ": " << where;
  }
}

}  // namespace
