// Annotated pictures: with TYPELAB_ANNOTATE=1 a space notes what each string it
// draws used (start point, text box, advance, baseline direction, shear)
// and, when the space goes at the end of the paint, draws those notes over
// the picture, each kind of mark in a colour of its own, with the string's
// number (the trace's "# text N"), the attributes written beside their
// marks where they change, and a legend in the bottom-right corner. Off,
// nothing is noted or drawn.
#pragma once

#include <cstdint>

#include "gpi/text.h"
#include "typelab/typelab.h"

namespace tl::gpi {

class PresSpace;

// The kinds of mark, each drawn in a colour of its own that no entry of
// the colour table is, a little translucent so text shows through.
enum class Mark { Start, TextBox, Advance, Baseline, Shear };
constexpr int kMarks = 5;
constexpr uint32_t kMarkRgb[kMarks] = {
    0xF26100,  // start point (and the string's number): orange
    0x1E88E5,  // text box (and the character box): sky blue
    0x2E7D32,  // advance, the end point: leaf green
    0x8E24AA,  // baseline direction (and the angle): violet
    0xD81B60,  // shear (and the shear point): raspberry
};
constexpr double kAnnotationAlpha = 0.9;

struct TextNote {
  int number = 0;  // the string's number in the paint, as the trace gives it
  POINTL start{};
  POINTL box[TXTBOX_COUNT]{};  // as GpiQueryTextBox gives it, relative to start
  TextAttrs attrs;
};

// Whether TYPELAB_ANNOTATE asks for annotations; a value other than 1, 0 or
// empty ends the process with a line saying so.
bool annotating();
// Notes a string just drawn (or added to a path) from start.
void note_text(PresSpace& ps, POINTL start, const char* text, long count, int number);
// Draws the space's notes over its target, within the area being painted.
void draw_notes(PresSpace& ps);

}  // namespace tl::gpi
