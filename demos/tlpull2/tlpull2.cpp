// One word as large as fits in the window with its own proportions: measured
// at 12 points, scaled by the smaller of the two ratios and centred.
#include <string.h>

#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Helvetica";
  static CHAR szText[] = "Hello!";
  LONG lHeight, lAdvance, lSizeFromHeight, lSizeFromWidth, lSize;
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
      lSize = lSizeFromHeight < lSizeFromWidth ? lSizeFromHeight : lSizeFromWidth;

      ScaleOutlineFont(hps, lSize, lSize);
      GpiQueryTextBox(hps, (LONG)strlen(szText), szText, TXTBOX_COUNT, aptlTextBox);

      // The bottom is below the baseline, so this centres the box's height.
      ptl.x = ((LONG)cxClient - aptlTextBox[TXTBOX_CONCAT].x) / 2;
      ptl.y = ((LONG)cyClient - aptlTextBox[TXTBOX_TOPLEFT].y - aptlTextBox[TXTBOX_BOTTOMLEFT].y) / 2;
      GpiCharStringAt(hps, &ptl, (LONG)strlen(szText), szText);
    }
  }
  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
