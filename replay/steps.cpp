/*
 * Saves a picture after each drawing call of a replay and builds a page to step through them.
 * StepRecorder hooks the player's drawing callback; for each call, picture_until forks a child
 * that finishes the paint and moves the scratch picture to a numbered file, while the parent
 * carries on. StepRecorder::first adds step 0, the picture before any drawing. write_step_page
 * needs those files in place: it reads them back, outlines what changed, folds the state
 * alongside, and writes it all as an array that the page's script shows.
 */
#include "replay/steps.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "replay/picture.h"
#include "replay/state.h"

namespace replay {
namespace {

// Step 7 with ".png" becomes "step-0007.png", and 12345 keeps its five digits. Number 0 is the
// picture before the first step.
std::string step_file(size_t n, const std::string& ext) {
  // The number at least four digits wide, zeros before it.
  const std::string digits = std::to_string(n);
  return "step-" + std::string(digits.size() < 4 ? 4 - digits.size() : 0, '0') + digits + ext;
}

// A string as a JavaScript literal that is also safe inside <script>.
std::string js(const std::string& s) {
  std::string r = "\"";
  // Read as unsigned, bytes of 128 and up pass through unchanged; as negative chars they would
  // fall into the branch for control characters.
  for (unsigned char c : s) {
    if (c == '\\' || c == '"') {
      r += '\\';
      r += char(c);
    } else if (c == '<') {
      // Written this way, a "</script>" in a trace line or source file cannot end the script
      // element.
      r += "\\x3C";
    } else if (c < 32) {
      char b[8];
      // Two hex digits for a byte below 32: always fits.
      (void)std::snprintf(b, sizeof b, "\\x%02X", c);
      r += b;
    } else {
      r += char(c);
    }
  }
  return r + "\"";
}

std::string html(const std::string& s) {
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

// The source a line's comment names (" # at demos/x/x.cpp:41"): file and line.
std::pair<std::string, size_t> site_of(const std::string& line) {
  // The site must open the comment: " # at " is six characters and is compared exactly where the
  // comment starts.
  const size_t cut = comment_start(line);
  if (cut == std::string::npos || line.compare(cut, 6, " # at ") != 0) return {"", 0};
  // A site that ends the line has no blank after it, so the end is clamped to the line's length.
  const size_t from = cut + 6, end = std::min(line.find(' ', from), line.size());
  const std::string site = line.substr(from, end - from);
  const size_t colon = site.rfind(':');
  // Needs one to eight digits after the last colon, which keeps stoul within range.
  // "demos/x/x.cpp:41" gives the file and 41; anything else counts as no site.
  if (colon == std::string::npos || colon + 1 == site.size() ||
      site.find_first_not_of("0123456789", colon + 1) != std::string::npos || site.size() - colon > 9)
    return {"", 0};
  return {site.substr(0, colon), size_t(std::stoul(site.substr(colon + 1)))};
}

// A file that cannot be opened gives an empty list, and the page then shows no source rows for it.
std::vector<std::string> file_lines(const std::string& path) {
  std::vector<std::string> out;
  std::ifstream in(path);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// The svg is inset by the image's 1px border, so that the outline lies exactly over the picture,
// and its stroke stays 2px wide however far the image is scaled.
const char kPage[] = R"(<style>
body{font-family:sans-serif;margin:1em}
.panes{display:flex;gap:1em;align-items:flex-start}
.panes>section{flex:1;min-width:0}
pre{background:#f6f6f6;padding:4px;overflow:auto;font-size:12px}
pre .here{background:#ffe08a;display:block}
#state td{padding:1px 6px;font-size:12px}
#state tr.changed{background:#ffe08a;font-weight:bold}
.frame{position:relative;display:inline-block;line-height:0}
.frame img{max-width:100%;border:1px solid #ccc}
.frame svg{position:absolute;left:1px;top:1px;width:calc(100% - 2px);height:calc(100% - 2px)}
#outline{fill:none;stroke:#f0f;stroke-width:2px;vector-effect:non-scaling-stroke}
#links{columns:4;font-size:12px}
</style></head><body>
)";

// Continues the script element in which write_step_page has just defined steps. Indexes count from
// 0 but hashes from 1, so "#step-3" shows steps[2], and show clamps whatever it is given. Trace
// and source text goes in through textContent, so it is never parsed as markup. replaceState
// updates the hash without adding a history entry or firing hashchange.
const char kScript[] = R"(
const at = document.getElementById('at');
function show(i) {
  i = Math.max(0, Math.min(steps.length - 1, i)); at.value = i;
  const s = steps[i];
  document.getElementById('n').textContent = 'step ' + (i + 1) + ' of ' + steps.length;
  document.getElementById('pic').src = s.picture;
  document.getElementById('outline').setAttribute('d', s.outline);
  document.getElementById('line').textContent = s.line + ': ' + s.text;
  document.getElementById('where').textContent = s.site || 'no source: the line names none';
  const code = document.getElementById('code'); code.textContent = '';
  for (const [n, text] of s.source) {
    const row = document.createElement('span');
    row.textContent = String(n).padStart(5) + '  ' + text + '\n';
    row.dataset.line = n;
    if (n === s.here) row.className = 'here';
    code.appendChild(row);
  }
  const table = document.getElementById('state'); table.textContent = '';
  for (const [name, value, set, changed] of s.state) {
    const tr = table.insertRow();
    if (changed) tr.className = 'changed';
    tr.insertCell().textContent = name;
    tr.insertCell().textContent = value;
    tr.insertCell().textContent = set ? 'line ' + set : '';
  }
  document.body.dataset.step = i + 1;
  if (location.hash !== '#step-' + (i + 1)) history.replaceState(null, '', '#step-' + (i + 1));
}
at.oninput = () => show(+at.value);
document.getElementById('prev').onclick = () => show(+at.value - 1);
document.getElementById('next').onclick = () => show(+at.value + 1);
document.onkeydown = e => {
  if (e.key === 'ArrowLeft') show(+at.value - 1);
  if (e.key === 'ArrowRight') show(+at.value + 1);
};
function fromHash() { const m = /^#step-(\d+)$/.exec(location.hash); show(m ? +m[1] - 1 : 0); }
window.onhashchange = fromHash;
if (steps.length) fromHash();
</script>
</body></html>
)";

}  // namespace

StepRecorder::StepRecorder(const Trace& trace, Player& player, std::string dir, std::string scratch, std::string ext,
                           bool every_size)
    : trace_(trace), dir_(std::move(dir)), scratch_(std::move(scratch)), ext_(std::move(ext)) {
  // The library writes its picture after the last size; so steps are
  // those of the paints at that size.
  if (!every_size)
    for (const Call& c : trace.calls)
      if (c.paint_size) from_ = c.line;
  // The callback holds this recorder and the player by address, so both must stay in place while
  // the player runs.
  player.on_draw([this, &player](const Call& c) {
    if (c.line < from_) return;
    // Numbers start at 1 and have no gaps, because a step is added only after its picture is
    // written and a failure ends the program.
    const std::string file = step_file(steps_.size() + 1, ext_);
    if (!picture_until(c.line, file, player, false)) {
      std::fprintf(stderr, "typelab-replay: the step at line %zu wrote no picture\n", c.line);
      std::exit(1);
    }
    steps_.push_back({c.line, file});
  });
}

bool StepRecorder::picture_until(size_t line, const std::string& file, Player& player, bool fresh) {
  // A copy of the process finishes the paint as it stands and writes its
  // picture; this one goes on.
  // Flushed so that the child repeats no buffered output; a stream that
  // cannot be written reports that on its own next write.
  (void)std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    player.set_until(line);
    // A player that is already mid-run only needs finishing; a fresh one must first run up to the
    // line.
    if (fresh) player.run();
    player.finish();
    const std::string to = dir_ + "/" + file;
    // _Exit skips the exit handlers and stream flushing copied from the parent. The rename needs
    // both paths on one file system, and it takes the scratch file away, so a later child that
    // writes none fails instead of passing on an old picture.
    std::_Exit(rename(scratch_.c_str(), to.c_str()) == 0 ? 0 : 1);
  }
  int status = 0;
  // Waiting here means one child at a time uses the scratch file.
  waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool StepRecorder::first() {
  // The first call that draws outside a path bracket, at the last size.
  bool in_path = false;
  size_t first = 0;
  for (const Call& c : trace_.calls) {
    const bool ok = !c.returned.empty() && c.returned[0] == '1';
    if (c.name == "GpiBeginPath" && ok) in_path = true;
    if (c.name == "GpiEndPath" && ok) in_path = false;
    if (c.line >= from_ && draws(c.name) && !in_path) {
      first = c.line;
      break;
    }
  }
  // Covers both 0, no such call, and 1, which has no line before it to stop at.
  if (first < 2) return false;
  // This player has no drawing callback, so running it records no steps.
  Player fresh(trace_);
  return picture_until(first - 1, step_file(0, ext_), fresh, true);
}

// Steps must be in ascending line order, because the fold cannot go back.
bool write_step_page(const std::string& dir, const std::string& title, const Trace& trace,
                     const std::vector<std::string>& lines, const std::vector<Step>& steps,
                     const std::string& source_root) {
  std::ofstream out(dir + "/index.html");
  out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << html(title) << " step by step</title>\n"
      << kPage << "<h1>" << html(title) << "</h1>\n"
      << "<p><button id=\"prev\">&larr; previous</button> <input id=\"at\" type=\"range\" min=\"0\" max=\""
      << (steps.empty() ? 0 : steps.size() - 1)
      << "\" value=\"0\"> <button id=\"next\">next &rarr;</button> <span id=\"n\"></span></p>\n"
      << "<div class=\"panes\">\n<section><h2>source</h2><p id=\"where\"></p><pre id=\"code\"></pre></section>\n"
      << "<section><h2>call and state</h2><p><code id=\"line\"></code></p><table id=\"state\"></table></section>\n"
      << "<section><h2>picture</h2><div class=\"frame\"><img id=\"pic\" alt=\"the picture after this call\">";
  // The outline is drawn in the picture's own pels.
  Picture before = steps.empty() ? Picture{} : read_png(dir + "/" + step_file(0, ".png"));
  // The first step's size becomes the svg's viewBox, which lets outline coordinates be given in
  // picture pels.
  Picture first = steps.empty() ? Picture{} : read_png(dir + "/" + steps[0].file);
  out << "<svg viewBox=\"0 0 " << first.width << " " << first.height
      << "\" preserveAspectRatio=\"none\"><path id=\"outline\" d=\"\"/></svg></div></section>\n</div>\n"
      << "<h2>steps</h2>\n<ol id=\"links\">\n";
  for (size_t i = 0; i < steps.size(); ++i) {
    const std::string& text = steps[i].line <= lines.size() ? lines[steps[i].line - 1] : "";
    // Shows the line's first word; a line without a blank is shown whole.
    out << "<li><a href=\"#step-" << i + 1 << "\">line " << steps[i].line << " " << html(text.substr(0, text.find(' ')))
        << "</a></li>\n";
  }
  out << "</ol>\n<script>\nconst steps = [\n";

  StateFold fold(trace, lines);
  std::vector<Item> last;
  std::map<std::string, std::vector<std::string>> sources;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step& s = steps[i];
    const std::string& text = s.line <= lines.size() ? lines[s.line - 1] : "";
    // This is the state the call draws with, taken before the call acts, while the picture shows
    // the result after it.
    const std::vector<Item> now = items(fold.at(s.line));
    const Picture after = read_png(dir + "/" + s.file);
    const std::string outline = after.empty() ? "" : changed_outline(before, after);
    out << "{line:" << s.line << ",picture:" << js(s.file) << ",text:" << js(text) << ",outline:" << js(outline)
        << ",\n state:[";
    for (size_t k = 0; k < now.size(); ++k) {
      // Rows are matched by index, and the first step marks none as changed, having nothing to
      // compare with.
      const bool changed = i > 0 && k < last.size() && last[k].value != now[k].value;
      out << (k ? "," : "") << "[" << js(now[k].name) << "," << js(now[k].value) << "," << now[k].set_at << ","
          << (changed ? "true" : "false") << "]";
    }
    const auto [file, at] = site_of(text);
    out << "],\n site:" << js(file.empty() ? "" : file + ":" + std::to_string(at)) << ",here:" << at << ",source:[";
    if (!file.empty()) {
      // Each source file is read once and kept, even when it turned out empty.
      auto found = sources.find(file);
      if (found == sources.end()) found = sources.emplace(file, file_lines(source_root + "/" + file)).first;
      const std::vector<std::string>& src = found->second;
      const size_t from = at > 8 ? at - 8 : 1, to = std::min(src.size(), at + 8);
      for (size_t n = from; n <= to; ++n) out << (n > from ? "," : "") << "[" << n << "," << js(src[n - 1]) << "]";
    }
    out << "]},\n";
    last = now;
    // An unreadable picture is passed over, so the next outline is measured from the last one that
    // could be read.
    if (!after.empty()) before = after;
  }
  out << "];\n" << kScript;
  return bool(out);
}

}  // namespace replay
