// The word as a clip path: the whole client is swept with S-shaped curves,
// one from every row of pels, in bands of sixteen that cycle through six
// colours. Only the parts inside the letters are drawn.
#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1
#define ID_PATH 1

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Times New Roman Italic";
  static CHAR szText[] = "Hello!";
  static LONG cbText = sizeof szText - 1;
  LONG y;
  POINTL ptl, aptl[3], aptlTextBox[TXTBOX_COUNT];

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);
  ScaleOutlineFont(hps, 1440, 1440);

  GpiQueryTextBox(hps, cbText, szText, TXTBOX_COUNT, aptlTextBox);

  GpiBeginPath(hps, ID_PATH);
  ptl.x = ((LONG)cxClient - aptlTextBox[TXTBOX_CONCAT].x) / 2;
  ptl.y = ((LONG)cyClient - aptlTextBox[TXTBOX_TOPLEFT].y - aptlTextBox[TXTBOX_BOTTOMLEFT].y) / 2;
  GpiCharStringAt(hps, &ptl, cbText, szText);
  GpiEndPath(hps);

  GpiSetClipPath(hps, ID_PATH, SCP_AND | SCP_ALTERNATE | SCP_INCL);

  // Colours CLR_BLUE to CLR_YELLOW, sixteen rows each.
  for (y = 0; y < (LONG)cyClient; y++) {
    GpiSetColor(hps, ((y / 16) % 6) + 1);
    ptl.x = 0;
    ptl.y = y;
    GpiMove(hps, &ptl);
    aptl[0].x = (LONG)cxClient / 3;
    aptl[0].y = (LONG)cyClient / 3 + y;
    aptl[1].x = 2 * (LONG)cxClient / 3;
    aptl[1].y = y - (LONG)cyClient / 3;
    aptl[2].x = cxClient;
    aptl[2].y = y;
    GpiPolySpline(hps, 3, aptl);
  }

  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
