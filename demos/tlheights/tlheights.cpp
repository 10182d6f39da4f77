// A ladder of point sizes one decipoint apart, each line with the width and
// height the platform measured for it.
#include <stdio.h>
#include <string.h>

#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Times New Roman Italic";
  CHAR szBuffer[64];
  FONTMETRICS fm;
  LONG lSize;
  POINTL ptl;
  // Zero until measured, so a measurement that fails shows 0 x 0.
  POINTL aptlTextBox[TXTBOX_COUNT] = {};

  (void)cxClient;
  ptl.x = 0;
  ptl.y = cyClient;

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);

  lSize = 100;
  while (ptl.y > 0) {
    ScaleOutlineFont(hps, lSize, lSize);
    GpiQueryFontMetrics(hps, sizeof(FONTMETRICS), &fm);

    // Bounded formats: a long face name cuts the line short.
    (void)snprintf(szBuffer, sizeof szBuffer, "%s - %d decipoints", fm.szFacename, (int)lSize);
    GpiQueryTextBox(hps, (LONG)strlen(szBuffer), szBuffer, TXTBOX_COUNT, aptlTextBox);

    (void)snprintf(szBuffer, sizeof szBuffer, "%s - %d decipoints (%d x %d)", fm.szFacename, (int)lSize,
                   (int)aptlTextBox[TXTBOX_CONCAT].x,
                   (int)(aptlTextBox[TXTBOX_TOPLEFT].y - aptlTextBox[TXTBOX_BOTTOMLEFT].y));

    ptl.y -= fm.lMaxAscender;
    GpiCharStringAt(hps, &ptl, (LONG)strlen(szBuffer), szBuffer);
    ptl.y -= fm.lMaxDescender;
    lSize++;
  }
  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
