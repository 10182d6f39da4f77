// Annotated pictures: with TYPELAB_ANNOTATE=1 a space notes what each string it
// draws used (start point, text box, baseline direction, shear) and, when
// the space goes at the end of the paint, draws those notes over the
// picture in a thin colour of its own. Off, nothing is noted or drawn.
#pragma once

#include <cstdint>

#include "font/text.h"
#include "typelab/typelab.h"

namespace tl::gpi {

class PresSpace;

// The annotations' colour, 0xRRGGBB: an orange that no entry of the colour
// table is, drawn a little translucent so text shows through the marks.
constexpr uint32_t kAnnotationRgb = 0xF26100;
constexpr double kAnnotationAlpha = 0.9;

struct TextNote {
  int number = 0;  // the string's number in the paint, as the trace gives it
  POINTL start{};
  POINTL box[TXTBOX_COUNT]{};  // as GpiQueryTextBox gives it, relative to start
  font::TextAttrs attrs;
};

// Whether TYPELAB_ANNOTATE asks for annotations; a value other than 1, 0 or
// empty ends the process with a line saying so.
bool annotating();
// Notes a string just drawn (or added to a path) from start.
void note_text(PresSpace& ps, POINTL start, const char* text, long count, int number);
// Draws the space's notes over its target, within the area being painted.
void draw_notes(PresSpace& ps);

}  // namespace tl::gpi
