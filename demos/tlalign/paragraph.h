// FormatParagraph: breaks a NUL-terminated text into lines that fit the
// width of a rectangle and draws them downward from its top edge, with one
// of four alignments and one of three line spacings.
#pragma once

#include "typelab/typelab.h"

#define ALIGN_LEFT 1
#define ALIGN_RIGHT 2
#define ALIGN_CENTER 3
#define ALIGN_JUSTIFY 4

#define SPACING_SINGLE 1
#define SPACING_ONEHALF 2
#define SPACING_DOUBLE 3

// Draws pszText in the font already selected and sized in hps. Only the
// blank separates words. A line takes words while the measured line stays
// narrower than the rectangle; a first word that does not fit forms a line
// alone. ALIGN_JUSTIFY spreads every line but the last over the width, by
// break extra, or by character extra for a line of one word. An alignment
// code outside 1 to 4 draws flush left; a spacing code other than 2 and 3 is
// single spacing. Drawing stops at the end of the text, or once the next
// line would start at or below the rectangle's bottom. The text and the
// rectangle are only read; on return both extras of hps are 0.
VOID FormatParagraph(HPS hps, PCSZ pszText, const RECTL* prcl, SHORT sAlign, SHORT sSpacing);
