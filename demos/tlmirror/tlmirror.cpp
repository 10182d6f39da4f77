// One word four times from the centre of the window: as it is, with a
// negative character box width, height, and both, so that the copies are
// reflections of one another about the common start point.
#include <string.h>

#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Times New Roman";
  static CHAR szText[] = "Reflect";
  LONG lPass;
  POINTL ptl;

  ptl.x = (LONG)cxClient / 2;
  ptl.y = (LONG)cyClient / 2;

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);

  for (lPass = 0; lPass < 4; lPass++) {
    ScaleOutlineFont(hps, lPass > 1 ? -720 : 720, lPass & 1 ? -720 : 720);
    GpiCharStringAt(hps, &ptl, (LONG)strlen(szText), szText);
  }
  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
