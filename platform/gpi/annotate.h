// Annotated pictures: with TYPELAB_ANNOTATE=1 a space notes what each string
// and each stroked line it draws used, and each attribute call it refused,
// and when the space goes at the end of the paint draws those notes over
// the picture: per string its start point, text box, advance, baseline
// direction, shear, the character and break extras in the gaps they widen
// and the characters its face has no glyph for; per stroked line its width,
// ends and joins; per refusal the call and its reason, where it would have
// acted. Each kind of mark has a colour of its own and a pale halo, labels
// are placed off the ink where there is room, and all of it scales with
// the font resolution. Off, nothing is noted or drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/geometry.h"
#include "gpi/text.h"
#include "typelab/typelab.h"

namespace tl::stroke {
struct StrokeStyle;
}

namespace tl::gpi {

class PresSpace;

// The kinds of mark, each drawn in a colour of its own that no entry of
// the colour table is.
enum class Mark { Start, TextBox, Advance, Baseline, Shear, CharBox, Extra, Line, Missing, Refused };
constexpr int kMarks = 10;
// The marks of every string; the others appear where a paint has them.
constexpr int kTextMarks = 6;
constexpr uint32_t kMarkRgb[kMarks] = {
    0xF26100,  // start point (and the string's number): orange
    0x1E88E5,  // text box: sky blue
    0x2E7D32,  // advance, the end point: leaf green
    0x8E24AA,  // baseline direction (and the angle): violet
    0xD81B60,  // shear (and the shear point): raspberry
    0x00897B,  // character box value: teal
    0xAFB42B,  // character and break extras, in their gaps: olive
    0x6D4C41,  // stroked line width, ends and joins: umber
    0xFFB300,  // a character drawn without a glyph: amber
    0xB71C1C,  // a refused call: deep red
};
constexpr double kAnnotationAlpha = 0.9;

// A stretch of the baseline a string's extras add, from the pen after a
// character's advance, along the baseline (world units from the start).
struct Gap {
  double from = 0, to = 0;
  bool blank = false;  // the break extra widens it too
};

struct TextNote {
  int number = 0;  // the string's number in the paint, as the trace gives it
  POINTL start{};
  POINTL box[TXTBOX_COUNT]{};  // as GpiQueryTextBox gives it, relative to start
  TextAttrs attrs;
  std::vector<Gap> gaps;             // where extras widen the line
  std::vector<PointD> missing;       // world centres of characters without a glyph
  std::vector<std::string> refused;  // refusals since the mark before: "GpiSetCharShear (100,0): a shear with y 0"
};

struct LineNote {
  Path path;  // the figures stroked, world coordinates
  double width = 1;
  std::string end, join;  // the names of the line end and join ("flat", "mitre")
  bool cosmetic = false;  // outlined in cosmetic lines: a width in pels, no ends or joins of its own
  std::vector<std::string> refused;
};

// Whether TYPELAB_ANNOTATE asks for annotations; a value other than 1, 0 or
// empty ends the process with a line saying so.
bool annotating();
// Notes a string just drawn (or added to a path) from start.
void note_text(PresSpace& ps, POINTL start, const char* text, long count, int number);
// Notes a path about to be stroked as a wide line, or outlined.
void note_line(PresSpace& ps, const Path& path, const stroke::StrokeStyle& style, bool cosmetic);
// Notes a call refused, to be marked at the next string or line drawn.
void note_refusal(PresSpace& ps, const std::string& call, const std::string& why);
// Draws the space's notes over its target, within the area being painted.
void draw_notes(PresSpace& ps);

// Characters of a laid-out string that the face drew without a glyph:
// the indices into the string, in order.
std::vector<int> missing_characters(font::Face& face, const char* text, int count);

}  // namespace tl::gpi
