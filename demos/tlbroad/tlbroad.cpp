// The letters' outlines as wide lines: the text path is stroked ten pels
// wide with the hatch pattern, then the same path is turned into the outline
// of that wide line and drawn thin, so every contour becomes a hatched band
// edged on both sides.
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

  GpiBeginPath(hps, ID_PATH);
  ptl.x = ((LONG)cxClient - aptlTextBox[TXTBOX_CONCAT].x) / 2;
  ptl.y = ((LONG)cyClient - aptlTextBox[TXTBOX_TOPLEFT].y - aptlTextBox[TXTBOX_BOTTOMLEFT].y) / 2;
  GpiCharStringAt(hps, &ptl, cbText, szText);
  GpiEndPath(hps);

  GpiSetLineWidthGeom(hps, 10);
  GpiSetPattern(hps, PATSYM_HATCH);
  GpiStrokePath(hps, ID_PATH, 0);

  // Stroking used the path up: the same one again.
  GpiBeginPath(hps, ID_PATH);
  GpiCharStringAt(hps, &ptl, cbText, szText);
  GpiEndPath(hps);

  GpiModifyPath(hps, ID_PATH, MPATH_STROKE);
  GpiOutlinePath(hps, ID_PATH, 0);

  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
