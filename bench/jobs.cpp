/*
 * Turns a demo program's name into command lines for pango-view and hb-view that draw comparable
 * text at the same picture size. A table row supplies the font and a function that makes the
 * markup for the window; the resulting job is then laid out once without margins, its PNG
 * measured, and the margins worked out from the difference. Jobs marked to fit are first rescaled
 * from that measurement and measured again. The measuring runs write fixed file names in the work
 * directory, so two of them must not share it at the same time.
 */
#include "jobs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <tuple>

#include "tlalign.h"

namespace bench_launch {

namespace {

// Job text is passed as Pango markup, where a bare & or < would be read as syntax.
std::string escaped(const std::string& s) {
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

// The newline goes before each copy but the first, so there is no trailing empty line to add to
// the picture's height.
std::string lines(const std::string& text, int copies) {
  std::string out;
  for (int i = 0; i < copies; ++i) out += (i ? "\n" : "") + escaped(text);
  return out;
}

// Holds the face list by reference, so it must not outlive the list; job_for makes one just for
// the call.
struct Window {
  int w, h;
  const std::vector<InstalledFace>& faces;
};

// A line per 12-point face fills about 22 pels (an em of 16 at 96 dpi and
// the installed faces' ascenders and descenders beyond it).
int face_lines(const Window& win) { return win.h / 22 + 1; }

// Pango's attributes for the common words of a face's style.
std::string style_attributes(const std::string& style) {
  // The tests are independent substring searches, so "Bold Italic" gets both attributes and
  // "SemiBold" is set as bold.
  std::string a;
  if (style.find("Bold") != std::string::npos) a += " weight=\"bold\"";
  if (style.find("Light") != std::string::npos) a += " weight=\"light\"";
  if (style.find("Italic") != std::string::npos) a += " style=\"italic\"";
  if (style.find("Oblique") != std::string::npos) a += " style=\"oblique\"";
  if (style.find("Condensed") != std::string::npos) a += " stretch=\"condensed\"";
  return a;
}

// The format must take exactly one string, the face's name.
std::string face_list(const Window& win, const char* format) {
  std::string out;
  // Enough lines to fill the window, or fewer when fewer faces exist: a height of 600 gives 600 /
  // 22 + 1 = 28.
  int n = std::min<int>(face_lines(win), int(win.faces.size()));
  for (int i = 0; i < n; ++i) {
    const InstalledFace& f = win.faces[size_t(i)];
    char line[96];
    (void)std::snprintf(line, sizeof line, format, f.name().substr(0, 31).c_str());
    // The displayed line is escaped after formatting, so the cut to 31 characters cannot fall
    // inside an entity. The family attribute uses the full name, since a shortened one would
    // select another face.
    out += (i ? "\n" : "") + std::string("<span font_family=\"") + escaped(f.family) + "\"" +
           style_attributes(f.style) + ">" + escaped(line) + "</span>";
  }
  return out;
}

// The ladder's lines, 10.0 points up by 0.1, each about 1.1 em high (the
// serif face's ascender plus descender), until the height is used up.
std::string ladder(const Window& win) {
  std::string out;
  double y = win.h;
  // size counts tenths of a point. The markup wants 1024ths of a point, so 100 becomes 10240.
  for (int size = 100; y > 0; ++size) {
    char line[128];
    (void)std::snprintf(line, sizeof line, "<span size=\"%d\">Times New Roman Italic - %d decipoints (000 x 00)</span>",
                        size * 1024 / 10, size);
    out += (size > 100 ? "\n" : "") + std::string(line);
    // The first line, 10 points, takes 10 * 96 / 72 * 1.1 = 14.67, rounded to 15 pels. The height
    // left shrinks by more as the size grows, which ends the loop.
    y -= std::round(size / 10.0 * kDpi / 72 * 1.1);
  }
  return out;
}

std::string shear_lines(const Window&) {
  std::string out;
  // 22.5 is exact in binary, so the sum reaches 360 exactly and the loop gives 17 lines, both ends
  // included.
  for (double a = 0; a <= 360; a += 22.5) {
    char line[40];
    (void)std::snprintf(line, sizeof line, "Character Shear (%.1f) degrees", a);
    out += (a > 0 ? "\n" : "") + std::string(line);
  }
  return out;
}

using Text = std::string (*)(const Window&);

// text is a plain function pointer, so the lambdas in the table cannot capture; whatever they need
// comes through the Window.
struct Row {
  const char* program;
  const char* font;  // for pango-view, at the point size the program sets
  Text text;
  const char* note;
};

// The job of each program, from what its paint routine draws. A copy drawn
// elsewhere or turned is a line of its own; copies stacked into one figure
// (tlslab's block, tlfall's drop copy, a word filled and then outlined) are
// one line. pango-view cannot shear, turn, reflect, stretch, clip or
// stroke: those programs' jobs are their text alone.
const Row kRows[] = {
    {"tlheights", "Times New Roman, Italic 10", ladder, "ladder 10.0 pt up by 0.1 pt to the bottom"},
    {"tlfaces", "Sans, 12", [](const Window& w) { return face_list(w, "%s - 120 decipoints, width 120"); },
     "first faces' lines, each in its face, 12 pt"},
    {"tlslant", "Helvetica, 16", shear_lines, "17 lines, not sheared"},
    {"tlturn", "Helvetica, 24", [](const Window&) { return lines("  Rotated Font", 16); }, "16 lines, not turned"},
    {"tlturn2", "Helvetica, 24", [](const Window&) { return lines("  Rotated Font", 16); }, "16 lines, not turned"},
    {"tlmirror", "Times New Roman, 72", [](const Window&) { return lines("Reflect", 4); }, "4 lines, not reflected"},
    {"tlmirror2", "Times New Roman, 72", [](const Window&) { return lines("Reflect", 4); }, "4 lines, not reflected"},
    {"tlpull1", "Helvetica, 12", [](const Window&) { return lines("Hello!", 1); },
     "word fitted to the window, not stretched"},
    {"tlpull2", "Helvetica, 12", [](const Window&) { return lines("Hello!", 1); }, "word fitted to the window"},
    {"tlslab", "Times New Roman, Italic 144", [](const Window&) { return lines("Hello!", 1); }, "word once (no block)"},
    {"tlmask", "Times New Roman, Italic 144", [](const Window&) { return lines("Hello!", 1); },
     "word once (no clip, no curves)"},
    {"tlfall", "Times New Roman, Italic 144", [](const Window&) { return lines("Hello!", 1); },
     "word once (no drop copy)"},
    {"tlumbra", "Times New Roman, 72", [](const Window&) { return lines("Shadow", 2); },
     "2 lines at 72 pt (shadow's 216x72 box not stretched)"},
    {"tlbroad", "Times New Roman, Italic 144", [](const Window&) { return lines("Hello!", 1); },
     "word once, filled (not stroked)"},
    {"tlhatch", "Times New Roman, Italic 144", [](const Window&) { return lines("Hello!", 1); },
     "word once, solid (no pattern)"},
    {"tlrule", "Times New Roman, Italic 144", [](const Window&) { return lines("Hello!", 1); },
     "word once, filled (not outlined)"},
    {"tlalign", "Times New Roman, 20", [](const Window&) { return escaped(szSampleText); },
     "paragraph justified to the width"},
    {"TypeRoll", "Sans, 12", [](const Window& w) { return face_list(w, " %s - 12 points"); },
     "first faces' lines, each in its face, 12 pt"},
    {"StrokeCap", "Times New Roman, Italic 144", [](const Window&) { return lines("Hello!", 1); },
     "no text: tlbroad's job, the nearest (a wide-line demo)"},
};

}  // namespace

std::vector<std::string> job_programs() {
  std::vector<std::string> out;
  for (const Row& r : kRows) out.push_back(r.program);
  return out;
}

// Finds the row by exact name and throws std::invalid_argument for a program without one.
Job job_for(const std::string& program, int w, int h, const std::vector<InstalledFace>& faces) {
  for (const Row& r : kRows) {
    if (program != r.program) continue;
    Job j;
    j.font = r.font;
    j.markup = r.text(Window{w, h, faces});
    j.note = r.note;
    // For these the 12 points in the table are only the size to measure at; padded_job and
    // hb_view_job work out the final one.
    j.fit = program == "tlpull1" || program == "tlpull2";
    if (program == "tlalign") {
      // Multiplies before dividing to keep whole-number precision: 800 pels give 800 * 72 / 96 =
      // 600 points.
      j.width_pt = w * 72 / kDpi;
      j.justify = true;
    }
    return j;
  }
  throw std::invalid_argument("no job for " + program);
}

// The three margin values are top, both sides, bottom, so left and right cannot differ here.
std::vector<std::string> pango_argv(const Job& job, const fs::path& png, int top, int side, int bottom) {
  std::vector<std::string> a = {
      "pango-view",
      "--no-display",
      "--output=" + png.string(),
      "--dpi=" + std::to_string(kDpi),
      "--font=" + job.font,
      "--markup",
      "--margin=" + std::to_string(top) + " " + std::to_string(side) + " " + std::to_string(bottom)};
  if (job.width_pt > 0) a.push_back("--width=" + std::to_string(job.width_pt));  // whole points
  if (job.justify) a.push_back("--justify");
  a.push_back("--text=" + job.markup);
  return a;
}

namespace {

// Zero margins make the PNG's size that of the layout alone. A failed run throws, so no size is
// read from a picture left by an earlier job.
std::pair<int, int> natural_size(const Job& job, const fs::path& work) {
  fs::path png = work / "pango-natural.png";
  Command c{"pango-view", pango_argv(job, png, 0, 0, 0), {}, {}, {}};
  if (!run(c, work / "pango-natural.log").ok) throw std::runtime_error("pango-view failed on a job");
  return png_size(png);
}

}  // namespace

// The job is taken by value because a fitted one gets a new font size here, which must not reach
// the caller's copy.
std::vector<std::string> padded_job(Job job, int w, int h, const fs::path& work, std::pair<int, int>* picture) {
  auto [pw, ph] = natural_size(job, work);
  // A word measuring 40x20 at 12 points in an 800x600 window scales by min(20, 30), giving 240
  // points. An empty measurement skips this and avoids dividing by zero.
  if (job.fit && pw > 0 && ph > 0) {
    // The largest size at which the word, measured at 12 points, fits.
    double pt = 12.0 * std::min(double(w) / pw, double(h) / ph);
    std::size_t comma = job.font.find(',');
    // Rounding down to a tenth of a point keeps the size from going above the computed limit.
    char size[32];
    (void)std::snprintf(size, sizeof size, ", %.1f", std::floor(pt * 10) / 10);
    job.font = job.font.substr(0, comma) + size;
    // Measured again because glyphs and line heights need not scale exactly, and the margins
    // depend on the real size.
    std::tie(pw, ph) = natural_size(job, work);
  }
  *picture = {pw, ph};
  // The bottom takes the odd pel: for a 33-pel picture in 600, top is 283 and bottom 284. A
  // picture larger than the window gets margins of 0 and stays larger.
  int top = std::max(0, (h - ph) / 2), bottom = std::max(0, h - ph - top), side = std::max(0, (w - pw) / 2);
  return pango_argv(job, work / "pango.png", top, side, bottom);
}

namespace {

// "Times New Roman, Italic 144": the family, the style words and the size in points.
struct FontWords {
  std::string family, style;
  double points = 0;
};

// For "Times New Roman, Italic 144" the part after the comma is " Italic 144": the last space
// splits off 144, and trimming leaves "Italic". For "Helvetica, 12" the last space is the leading
// one, so the style comes out empty. The description must end in a number, or std::stod throws.
FontWords font_words(const std::string& font) {
  FontWords f;
  const std::size_t comma = font.find(',');
  f.family = font.substr(0, comma);
  std::string rest = comma == std::string::npos ? "" : font.substr(comma + 1);
  const std::size_t last = rest.find_last_of(' ');
  f.points = std::stod(rest.substr(last + 1));
  rest.resize(last == std::string::npos ? 0 : last);
  rest.erase(0, rest.find_first_not_of(' '));
  f.style = rest;
  return f;
}

// The file of the face fontconfig gives for a family and style.
std::string face_file(const FontWords& f) {
  std::string pattern = f.family + (f.style.empty() ? "" : ":style=" + f.style);
  // The single quotes keep a family with spaces, such as Times New Roman, in one argument.
  std::string cmd = "fc-match -f '%{file}' '" + pattern + "'";
  std::string file;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) file += buf;
    // Output from a failed fc-match is dropped, so the test below covers a failed start, a failed
    // run and an empty answer alike.
    if (pclose(p) != 0) file.clear();
  }
  if (file.empty()) throw std::runtime_error("fc-match found no face for " + pattern);
  return file;
}

// hb-view takes four margins in the order top, right, bottom, left; side is the right one.
std::vector<std::string> hb_argv(const std::string& file, int pels, const std::string& text, const fs::path& png,
                                 int top, int side, int bottom, int left) {
  return {"hb-view",
          "--font-file=" + file,
          "--font-size=" + std::to_string(pels),
          "--margin=" + std::to_string(top) + " " + std::to_string(side) + " " + std::to_string(bottom) + " " +
              std::to_string(left),
          "--output-format=png",
          "--output-file=" + png.string(),
          "--text=" + text};
}

std::pair<int, int> hb_natural(const std::string& file, int pels, const std::string& text, const fs::path& work) {
  const fs::path png = work / "hb-natural.png";
  Command c{"hb-view", hb_argv(file, pels, text, png, 0, 0, 0, 0), {}, {}, {}};
  if (!run(c, work / "hb-natural.log").ok) throw std::runtime_error("hb-view failed on a job");
  return png_size(png);
}

}  // namespace

std::vector<std::string> hb_view_job(const Job& job, int w, int h, const fs::path& work, const fs::path& png) {
  // hb-view gets the markup as literal text, so it has to be free of spans and entities; only then
  // is it the same as the plain text.
  if (job.width_pt > 0 || job.markup.find_first_of("\n<&") != std::string::npos) return {};
  const FontWords f = font_words(job.font);
  const std::string file = face_file(f);
  // Points to pels at 96 dpi: 12 points give 16, and 144 give 192.
  int pels = int(std::lround(f.points * kDpi / 72));
  auto [pw, ph] = hb_natural(file, pels, job.markup, work);
  if (job.fit && pw > 0 && ph > 0) {
    // Scales in whole pels, rounded down: 16 pels measuring 40x18 in 800x600 become 16 * 20 = 320.
    pels = int(std::floor(pels * std::min(double(w) / pw, double(h) / ph)));
    std::tie(pw, ph) = hb_natural(file, pels, job.markup, work);
  }
  const int top = std::max(0, (h - ph) / 2), bottom = std::max(0, h - ph - top);
  // With separate left and right margins an odd difference is met exactly: 567 spare pels split
  // into 283 and 284.
  const int left = std::max(0, (w - pw) / 2), right = std::max(0, w - pw - left);
  return hb_argv(file, pels, job.markup, png, top, right, bottom, left);
}

}  // namespace bench_launch
