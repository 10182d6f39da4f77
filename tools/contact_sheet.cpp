// typelab_sheet: lays out the programs' pictures in one PNG, a contact sheet
// with each picture's name and description under it and a heading that
// states the size and resolution they were painted at. The text-heavy
// pictures (--full) span two columns and two rows, so their text can still
// be read; the others are small. Used by `typelab gallery` and
// `typelab pictures` (docs/gallery.png).
//
//   typelab_sheet --pictures DIR --descriptions FILE --output FILE.png
//                 [--dpi N] [--full NAME,NAME...] NAME...
//
// DIR/NAME.png is NAME's picture; FILE holds NAME<TAB>description lines.
// A picture that cannot be read is shown as a card saying so.
#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

template <auto destroy>
struct Destroy {
  template <class T>
  void operator()(T* p) const {
    destroy(p);
  }
};
using Surface = std::unique_ptr<cairo_surface_t, Destroy<cairo_surface_destroy>>;
using Context = std::unique_ptr<cairo_t, Destroy<cairo_destroy>>;
using FontOptions = std::unique_ptr<cairo_font_options_t, Destroy<cairo_font_options_destroy>>;

// Sheet geometry, in pels of the sheet. Six columns of small cards make a
// sheet about 1800 pels wide that reads at half size (about 900 pels wide,
// as a README shows it) and in full when opened. A full card spans two
// columns.
constexpr int kColumns = 6;
constexpr int kCardWidth = 280;
constexpr int kGap = 16;
constexpr int kMargin = 24;
constexpr int kPad = 8;
constexpr double kNameSize = 22, kTextSize = 19, kTitleSize = 34, kNoteSize = 22;
constexpr double kLineStep = 1.3;  // line height over font size

struct Card {
  std::string name, about;
  Surface picture;  // null when it could not be read
  bool full = false;
};

// A row of cards side by side, each `span` columns wide.
struct Row {
  std::vector<const Card*> cards;
  int span = 1;
  double height = 0;
};

std::map<std::string, std::string> read_descriptions(const std::string& path) {
  std::map<std::string, std::string> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const size_t tab = line.find('\t');
    if (tab != std::string::npos) out[line.substr(0, tab)] = line.substr(tab + 1);
  }
  return out;
}

Surface load_png(const std::string& path) {
  Surface s(cairo_image_surface_create_from_png(path.c_str()));
  if (cairo_surface_status(s.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return s;
}

void set_font(cairo_t* cr, double size, bool bold) {
  cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

double advance(cairo_t* cr, const std::string& s) {
  cairo_text_extents_t e;
  cairo_text_extents(cr, s.c_str(), &e);
  return e.x_advance;
}

// Breaks `text` into lines no wider than `width` in the current font; a
// word wider than that has a line of its own.
std::vector<std::string> wrap(cairo_t* cr, const std::string& text, double width) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  for (std::string word; in >> word;) {
    const std::string longer = line.empty() ? word : line + " " + word;
    if (!line.empty() && advance(cr, longer) > width) {
      lines.push_back(line);
      line = word;
    } else {
      line = longer;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// The description's lines under a picture `width` pels wide.
std::vector<std::string> about_lines(cairo_t* cr, const Card& c, double width) {
  set_font(cr, kTextSize, false);
  return wrap(cr, c.picture ? c.about : "no picture: the program failed", width);
}

double caption_height(size_t about_lines) {
  return kNameSize * kLineStep + double(about_lines) * kTextSize * kLineStep;
}

double card_width(int span) { return span * kCardWidth + (span - 1) * kGap; }

// The full cards first, kColumns / 2 to a row, then the small ones, each
// group in the order given. A row is as high as its tallest caption needs.
std::vector<Row> lay_out(cairo_t* cr, const std::vector<Card>& cards, double aspect) {
  std::vector<Row> rows;
  for (bool full : {true, false}) {
    const int span = full ? 2 : 1, per_row = kColumns / span;
    const double pic_w = card_width(span) - 2 * kPad;
    for (const Card& c : cards) {
      if (c.full != full) continue;
      if (rows.empty() || rows.back().span != span || int(rows.back().cards.size()) == per_row)
        rows.push_back({{}, span, 0});
      Row& row = rows.back();
      row.cards.push_back(&c);
      const double h = kPad + pic_w * aspect + kPad + caption_height(about_lines(cr, c, pic_w).size()) + kPad;
      row.height = std::max(row.height, h);
    }
  }
  return rows;
}

void draw_text(cairo_t* cr, double x, double baseline, const std::string& s) {
  cairo_move_to(cr, x, baseline);
  cairo_show_text(cr, s.c_str());
}

// Draws `picture` scaled into the box at (x, y) of the given width, keeping
// its proportions; returns the height it took.
double draw_picture(cairo_t* cr, cairo_surface_t* picture, double x, double y, double width) {
  const double pw = cairo_image_surface_get_width(picture), ph = cairo_image_surface_get_height(picture);
  const double scale = width / pw, height = ph * scale;
  cairo_save(cr);
  cairo_translate(cr, x, y);
  cairo_scale(cr, scale, scale);
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_rectangle(cr, 0, 0, pw, ph);
  cairo_fill(cr);
  cairo_restore(cr);
  cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
  cairo_set_line_width(cr, 1);
  cairo_rectangle(cr, x - 0.5, y - 0.5, width + 1, height + 1);
  cairo_stroke(cr);
  return height;
}

int fail(const std::string& why) {
  std::fprintf(stderr, "typelab_sheet: %s\n", why.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::string pictures, descriptions, output, dpi = "96";
  std::set<std::string> full;
  std::vector<std::string> names;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (arg == "--pictures")
      pictures = value();
    else if (arg == "--descriptions")
      descriptions = value();
    else if (arg == "--output")
      output = value();
    else if (arg == "--dpi")
      dpi = value();
    else if (arg == "--full") {
      std::istringstream in(value());
      for (std::string n; std::getline(in, n, ',');) full.insert(n);
    } else if (arg.rfind("--", 0) == 0)
      return fail("unknown option " + arg);
    else
      names.push_back(arg);
  }
  if (pictures.empty() || descriptions.empty() || output.empty() || names.empty())
    return fail(
        "usage: typelab_sheet --pictures DIR --descriptions FILE --output FILE.png [--dpi N] "
        "[--full NAME,...] NAME...");

  const std::map<std::string, std::string> about = read_descriptions(descriptions);
  std::vector<Card> cards;
  int width = 0, height = 0;  // the pictures' size, from the first one read
  for (const std::string& name : names) {
    Card c;
    c.name = name;
    auto d = about.find(name);
    c.about = d == about.end() ? "" : d->second;
    c.picture = load_png(pictures + "/" + name + ".png");
    c.full = full.count(name) > 0;
    if (c.picture && width == 0) {
      width = cairo_image_surface_get_width(c.picture.get());
      height = cairo_image_surface_get_height(c.picture.get());
    }
    cards.push_back(std::move(c));
  }
  if (width == 0) return fail("no picture could be read in " + pictures);
  const double aspect = double(height) / width;
  const double small_scale = (card_width(1) - 2 * kPad) / width, full_scale = (card_width(2) - 2 * kPad) / width;

  // Measuring text needs a context; a scratch surface gives one.
  Surface scratch(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1));
  Context measure(cairo_create(scratch.get()));
  const std::vector<Row> rows = lay_out(measure.get(), cards, aspect);
  const double heading_h = kTitleSize * kLineStep + kNoteSize * kLineStep + kGap;
  double rows_h = 0;
  for (const Row& r : rows) rows_h += r.height + kGap;
  const int sheet_w = 2 * kMargin + kColumns * kCardWidth + (kColumns - 1) * kGap;
  const int sheet_h = int(2 * kMargin + heading_h + rows_h - kGap);

  Surface sheet(cairo_image_surface_create(CAIRO_FORMAT_RGB24, sheet_w, sheet_h));
  Context ctx(cairo_create(sheet.get()));
  cairo_t* cr = ctx.get();
  FontOptions fo(cairo_font_options_create());
  cairo_font_options_set_antialias(fo.get(), CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(fo.get(), CAIRO_HINT_STYLE_NONE);
  cairo_set_font_options(cr, fo.get());
  cairo_set_source_rgb(cr, 0.93, 0.93, 0.93);
  cairo_paint(cr);

  char note[256];
  (void)std::snprintf(note, sizeof note,
                      "Each program painted off-screen at %dx%d pels and %s dpi, shown here at %.0f%%, "
                      "the text-heavy ones at %.0f%%.",
                      width, height, dpi.c_str(), 100 * small_scale, 100 * full_scale);
  cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
  set_font(cr, kTitleSize, true);
  draw_text(cr, kMargin, kMargin + kTitleSize, "TypeLab: the programs");
  set_font(cr, kNoteSize, false);
  draw_text(cr, kMargin, kMargin + kTitleSize * kLineStep + kNoteSize, note);

  double y = kMargin + heading_h;
  for (const Row& row : rows) {
    const double w = card_width(row.span), pic_w = w - 2 * kPad;
    double x = kMargin;
    for (const Card* c : row.cards) {
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_rectangle(cr, x + 0.5, y + 0.5, w - 1, row.height - 1);
      cairo_fill_preserve(cr);
      cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
      cairo_set_line_width(cr, 1);
      cairo_stroke(cr);

      if (c->picture) draw_picture(cr, c->picture.get(), x + kPad, y + kPad, pic_w);
      double text_y = y + kPad + pic_w * aspect + kPad + kNameSize;
      cairo_set_source_rgb(cr, 0, 0, 0);
      set_font(cr, kNameSize, true);
      draw_text(cr, x + kPad, text_y, c->name);
      const std::vector<std::string> lines = about_lines(cr, *c, pic_w);
      cairo_set_source_rgb(cr, c->picture ? 0.25 : 0.7, 0.25, 0.25);
      for (const std::string& line : lines) {
        text_y += kTextSize * kLineStep;
        draw_text(cr, x + kPad, text_y, line);
      }
      x += w + kGap;
    }
    y += row.height + kGap;
  }
  cairo_surface_flush(sheet.get());
  if (cairo_surface_write_to_png(sheet.get(), output.c_str()) != CAIRO_STATUS_SUCCESS)
    return fail("cannot write " + output);
  return 0;
}
