// Hollow letters: the text path outlined with thick cosmetic lines, nothing
// filled.
#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1
#define ID_PATH 1

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Times New Roman Italic";
  static CHAR szText[] = "Hello!";
  static LONG cbText = sizeof szText - 1;
  POINTL ptl, aptlTextBox[TXTBOX_COUNT];

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);
  ScaleOutlineFont(hps, 1440, 1440);

  GpiQueryTextBox(hps, cbText, szText, TXTBOX_COUNT, aptlTextBox);

  // Between begin and end the text is recorded as outlines in the path, not painted.
  GpiBeginPath(hps, ID_PATH);
  ptl.x = ((LONG)cxClient - aptlTextBox[TXTBOX_CONCAT].x) / 2;
  // The bottom is negative below the baseline: height 400, top 90 and bottom -20 give 165, leaving
  // 145 above and below the box.
  ptl.y = ((LONG)cyClient - aptlTextBox[TXTBOX_TOPLEFT].y - aptlTextBox[TXTBOX_BOTTOMLEFT].y) / 2;
  GpiCharStringAt(hps, &ptl, cbText, szText);
  GpiEndPath(hps);

  GpiSetLineWidth(hps, LINEWIDTH_THICK);
  GpiOutlinePath(hps, ID_PATH, 0);

  // The font's id has to be deselected before it can be deleted.
  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
