// One word stretched to the window: measured at 12 points, then scaled so
// that its height fills the client height and its advance the client width,
// each on its own, and drawn from the left edge.
#include <string.h>

#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Helvetica";
  static CHAR szText[] = "Hello!";
  FONTMETRICS fm;
  LONG lHeight, lAdvance, lSizeFromHeight, lSizeFromWidth;
  POINTL ptl, aptlTextBox[TXTBOX_COUNT];

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);
  ScaleOutlineFont(hps, 120, 120);

  // A measurement that fails or comes out empty leaves nothing to scale
  // by: the word is not drawn.
  if (GpiQueryTextBox(hps, (LONG)strlen(szText), szText, TXTBOX_COUNT, aptlTextBox)) {
    lHeight = aptlTextBox[TXTBOX_TOPLEFT].y - aptlTextBox[TXTBOX_BOTTOMLEFT].y;
    lAdvance = aptlTextBox[TXTBOX_CONCAT].x;
    if (lHeight > 0 && lAdvance > 0) {
      lSizeFromHeight = (LONG)cyClient * 120 / lHeight;
      lSizeFromWidth = (LONG)cxClient * 120 / lAdvance;

      // A width of 0 keeps the word's own proportions at the height's size.
      ScaleOutlineFont(hps, lSizeFromHeight, lSizeFromWidth);
      GpiQueryFontMetrics(hps, sizeof(FONTMETRICS), &fm);

      ptl.x = 0;
      ptl.y = (LONG)cyClient - fm.lMaxAscender;
      GpiCharStringAt(hps, &ptl, (LONG)strlen(szText), szText);
    }
  }
  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
