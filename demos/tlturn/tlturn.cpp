// Sixteen copies of one line, all from the centre of the window, each turned
// 22.5 degrees further by the character angle.
#include <math.h>
#include <string.h>

#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1
#define PI 3.14159

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Helvetica";
  static CHAR szText[] = "  Rotated Font";
  double fAngle, fRadians;
  GRADIENTL gradl;
  POINTL ptl;

  ptl.x = (LONG)cxClient / 2;
  ptl.y = (LONG)cyClient / 2;

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);
  ScaleOutlineFont(hps, 240, 240);

  for (fAngle = 0.0; fAngle < 360.0; fAngle += 22.5) {
    fRadians = 2.0 * PI * fAngle / 360.0;
    gradl.x = (LONG)(100 * cos(fRadians));
    gradl.y = (LONG)(100 * sin(fRadians));
    GpiSetCharAngle(hps, &gradl);
    GpiCharStringAt(hps, &ptl, (LONG)strlen(szText), szText);
  }
  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
