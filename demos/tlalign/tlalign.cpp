// One paragraph of prose in 20-point type, broken into lines that fill the
// client's width and justified flush with both edges, all but the last
// line; every resize lays it out again.
#include "tlalign.h"
#include "paragraph.h"
#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1

const CHAR szSampleText[] =
    "When a printer set type by hand, each line had to be as wide as the measure. "
    "He did it, slowly, with thin spaces between the words - never between the "
    "letters - until the line was tight. A short line was \"spaced out\" bit by "
    "bit. The last line, as a rule, was left short, flush left. Now a machine "
    "does the work. It measures a word, adds words while they fit, and spreads "
    "what's left over the gaps, so both edges are straight. It's quick, it's "
    "exact, and patient; still, the old rule holds - a word too long for its "
    "line stands alone, and the typesetting goes on.";

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Times New Roman";
  RECTL rcl;

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);
  ScaleOutlineFont(hps, 200, 200);

  rcl.xLeft = 0;
  rcl.yBottom = 0;
  rcl.xRight = cxClient;
  rcl.yTop = cyClient;
  FormatParagraph(hps, szSampleText, &rcl, ALIGN_JUSTIFY, SPACING_SINGLE);

  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
