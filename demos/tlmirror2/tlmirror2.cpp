// The four reflections of tlmirror along a baseline at 45 degrees: the
// copies mirror one another about the baseline and about the line through
// the start point across it.
#include <string.h>

#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Times New Roman";
  static CHAR szText[] = "Reflect";
  GRADIENTL gradl;
  LONG lPass;
  POINTL ptl;

  ptl.x = (LONG)cxClient / 2;
  ptl.y = (LONG)cyClient / 2;

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);

  gradl.x = 1;
  gradl.y = 1;
  GpiSetCharAngle(hps, &gradl);

  for (lPass = 0; lPass < 4; lPass++) {
    ScaleOutlineFont(hps, lPass > 1 ? -720 : 720, lPass & 1 ? -720 : 720);
    GpiCharStringAt(hps, &ptl, (LONG)strlen(szText), szText);
  }
  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
