// typelab_man: makes the manual pages from the texts the README and the
// program list already hold, so that they say the same: typelab(7) from
// docs/typelab.7 with its ".\" insert:" lines filled in, and one page per
// program, NAME(1), from docs/program.1.in.
//
//   typelab_man VERSION README.md programs.tsv typelab.7 program.1.in OUTDIR
//
// Writes OUTDIR/man7/typelab.7, OUTDIR/man1/NAME.1 and, from the
// typelab-replay.1 beside typelab.7, OUTDIR/man1/typelab-replay.1, and
// removes any other page of OUTDIR/man1. The README gives the
// Settings table (the ENVIRONMENT sections) and the first code block of "The
// call trace" (the trace example); programs.tsv (NAME<TAB>description) the
// programs. Anything missing is an error: one line, exit 1.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Text for roff: backslashes and hyphens escaped, a line that would start
// with a control character guarded.
std::string roff_escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\e";
    else if (c == '-')
      out += "\\-";
    else
      out += c;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

// A line of the README's Markdown as roff: `code` in bold, [text](link) as
// its text alone.
std::string roff_from_markdown(const std::string& md) {
  std::string plain;
  for (size_t i = 0; i < md.size(); ++i) {
    if (md[i] == '[') {
      const size_t close = md.find("](", i);
      const size_t end = close == std::string::npos ? close : md.find(')', close);
      if (end != std::string::npos) {
        plain += md.substr(i + 1, close - i - 1);
        i = end;
        continue;
      }
    }
    plain += md[i];
  }
  std::string out;
  bool code = false;
  for (char c : roff_escape(plain)) {
    if (c == '`') {
      out += code ? "\\fR" : "\\fB";
      code = !code;
    } else {
      out += c;
    }
  }
  if (code) throw std::runtime_error("an unclosed ` in \"" + md + "\"");
  return out;
}

// The lines of the README section whose heading is `heading`.
std::vector<std::string> section(const std::vector<std::string>& readme, const std::string& heading) {
  size_t i = 0;
  while (i < readme.size() && readme[i] != heading) ++i;
  if (i == readme.size()) throw std::runtime_error("README.md has no section \"" + heading + "\"");
  std::vector<std::string> out;
  for (++i; i < readme.size() && readme[i].rfind("## ", 0) != 0; ++i) out.push_back(readme[i]);
  return out;
}

// The Settings table's rows, `NAME` | meaning, as .TP entries.
std::string environment(const std::vector<std::string>& readme) {
  std::string out;
  for (const std::string& row : section(readme, "## Settings")) {
    if (row.rfind("| `", 0) != 0) continue;
    const size_t name_end = row.find("` |", 3);
    if (name_end == std::string::npos || row.size() < name_end + 5 || row.substr(row.size() - 2) != " |")
      throw std::runtime_error("README.md: a Settings row is not | `NAME` | meaning |: " + row);
    const std::string name = row.substr(3, name_end - 3);
    const std::string meaning = row.substr(name_end + 4, row.size() - 2 - (name_end + 4));
    out += ".TP\n.B " + name + "\n" + roff_from_markdown(meaning) + "\n";
  }
  if (out.empty()) throw std::runtime_error("README.md: the Settings section has no table");
  return out;
}

// The first code block of "The call trace", line by line.
std::string trace_example(const std::vector<std::string>& readme) {
  const std::vector<std::string> lines = section(readme, "## The call trace");
  std::string out;
  size_t i = 0;
  while (i < lines.size() && lines[i] != "```") ++i;
  if (i == lines.size()) throw std::runtime_error("README.md: \"The call trace\" has no code block");
  for (++i; i < lines.size() && lines[i] != "```"; ++i) out += roff_escape(lines[i]) + "\n";
  if (i == lines.size()) throw std::runtime_error("README.md: the trace example's code block is not closed");
  return out;
}

std::vector<std::pair<std::string, std::string>> programs(const std::string& tsv) {
  std::vector<std::pair<std::string, std::string>> list;
  for (const std::string& line : lines_of(tsv)) {
    if (line.empty()) continue;
    const size_t tab = line.find('\t');
    if (tab == std::string::npos || tab == 0 || tab + 1 == line.size())
      throw std::runtime_error("programs.tsv: \"" + line + "\" is not NAME<TAB>description");
    list.emplace_back(line.substr(0, tab), line.substr(tab + 1));
  }
  return list;
}

// Every "@KEY@" in text replaced by its value.
std::string fill(std::string text, const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [key, value] : values) {
    const std::string mark = "@" + key + "@";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
      text.replace(at, mark.size(), value);
  }
  return text;
}

// The date field of a page's .TH line.
std::string page_date(const std::string& page) {
  std::istringstream th(lines_of(page).at(0));
  std::string macro, title, sect, date;
  th >> macro >> title >> sect >> date;
  if (macro != ".TH" || date.empty()) throw std::runtime_error("typelab.7 does not start with .TH TITLE 7 DATE");
  return date;
}

void make_pages(const std::vector<std::string>& args) {
  const std::string& version = args[0];
  const std::vector<std::string> readme = lines_of(read(args[1]));
  const auto list = programs(read(args[2]));
  const std::string page = read(args[3]), program_page = read(args[4]);
  const fs::path outdir = args[5];

  const std::string env = environment(readme);
  std::string entries, see_also;
  for (const auto& [name, about] : list) {
    entries += ".TP\n.B " + name + "\n" + roff_escape(about) + "\n";
    see_also += ".BR " + name + " (1),\n";
  }
  const std::vector<std::pair<std::string, std::string>> inserts = {
      {"programs", entries}, {"environment", env}, {"trace", trace_example(readme)}, {"program pages", see_also}};
  std::string main_page;
  for (const std::string& line : lines_of(page)) {
    bool inserted = false;
    for (const auto& [key, text] : inserts)
      if (line == ".\\\" insert: " + key) {
        main_page += text;
        inserted = true;
      }
    if (!inserted && line.rfind(".\\\" insert:", 0) == 0)
      throw std::runtime_error("typelab.7: nothing to insert for \"" + line + "\"");
    if (!inserted) main_page += line + "\n";
  }
  write(outdir / "man7" / "typelab.7", fill(main_page, {{"TYPELAB_VERSION", version}}));

  const std::string date = page_date(page);
  const fs::path replay = fs::path(args[3]).parent_path() / "typelab-replay.1";
  write(outdir / "man1" / "typelab-replay.1",
        fill(read(replay.string()), {{"MAN_DATE", date}, {"TYPELAB_VERSION", version}}));
  // A page of a program no longer in the list would be installed with the rest.
  std::vector<std::string> pages = {"typelab-replay.1"};
  for (const auto& entry : list) pages.push_back(entry.first + ".1");
  for (const auto& e : fs::directory_iterator(outdir / "man1"))
    if (std::find(pages.begin(), pages.end(), e.path().filename().string()) == pages.end()) fs::remove(e.path());
  for (const auto& [name, about] : list) {
    std::string upper;
    for (char c : name) upper += char(std::toupper(static_cast<unsigned char>(c)));
    write(outdir / "man1" / (name + ".1"), fill(program_page, {{"PROGRAM_UPPER", upper},
                                                               {"PROGRAM_ABOUT", roff_escape(about)},
                                                               {"PROGRAM", name},
                                                               {"MAN_DATE", date},
                                                               {"MAN_ENVIRONMENT", env},
                                                               {"TYPELAB_VERSION", version}}));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: typelab_man VERSION README.md programs.tsv typelab.7 program.1.in OUTDIR\n");
    return 2;
  }
  try {
    make_pages(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "typelab_man: %s\n", e.what());
    return 1;
  }
  return 0;
}
