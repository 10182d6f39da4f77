// Block letters: sixteen copies of the word, each one pel further left and
// higher, then a face in the background colour over the last step, outlined
// with thick neutral lines. The copies show as the sides of a solid block.
#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1
#define ID_PATH 1

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Times New Roman Italic";
  static CHAR szText[] = "Hello!";
  static LONG cbText = sizeof szText - 1;
  LONG i;
  POINTL ptl, aptlTextBox[TXTBOX_COUNT];

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);
  ScaleOutlineFont(hps, 1440, 1440);

  // Text-box centring: the advance centred across, the middle of the box
  // at half the height.
  GpiQueryTextBox(hps, cbText, szText, TXTBOX_COUNT, aptlTextBox);
  ptl.x = ((LONG)cxClient - aptlTextBox[TXTBOX_CONCAT].x) / 2;
  ptl.y = ((LONG)cyClient - aptlTextBox[TXTBOX_TOPLEFT].y - aptlTextBox[TXTBOX_BOTTOMLEFT].y) / 2;

  for (i = 0; i < 16; i++) {
    GpiCharStringAt(hps, &ptl, cbText, szText);
    ptl.x -= 1;
    ptl.y += 1;
  }

  GpiSetColor(hps, CLR_BACKGROUND);
  GpiCharStringAt(hps, &ptl, cbText, szText);

  GpiBeginPath(hps, ID_PATH);
  GpiCharStringAt(hps, &ptl, cbText, szText);
  GpiEndPath(hps);

  GpiSetColor(hps, CLR_NEUTRAL);
  GpiSetLineWidth(hps, LINEWIDTH_THICK);
  GpiOutlinePath(hps, ID_PATH, 0);

  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
