// Character shear through a full circle: seventeen lines down the window,
// the shear point of each at the next 22.5 degrees on a circle of radius 100.
// The lines at 0, 180 and 360 degrees ask for a shear with y = 0, which the
// platform refuses; they are drawn with the shear in force: upright for the
// first line, the line before's for the other two.
#include <math.h>
#include <stdio.h>

#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1
#define PI 3.14159

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Helvetica";
  CHAR szBuffer[32];
  double fAngle, fRadians;
  FONTMETRICS fm;
  LONG lLength;
  POINTL ptl, ptlShear;

  ptl.x = (LONG)cxClient / 8;
  ptl.y = cyClient;

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);
  ScaleOutlineFont(hps, 160, 160);
  GpiQueryFontMetrics(hps, sizeof(FONTMETRICS), &fm);

  for (fAngle = 0.0; fAngle <= 360.0; fAngle += 22.5) {
    fRadians = 2.0 * PI * fAngle / 360.0;
    ptlShear.x = (LONG)(100 * cos(fRadians));
    ptlShear.y = (LONG)(100 * sin(fRadians));
    GpiSetCharShear(hps, &ptlShear);

    ptl.y -= fm.lMaxAscender;
    // The longest line, 31 characters, fills the buffer with its terminator.
    lLength = snprintf(szBuffer, sizeof szBuffer, "Character Shear (%.1f) degrees", fAngle);
    if (lLength >= (LONG)sizeof szBuffer) lLength = sizeof szBuffer - 1;
    GpiCharStringAt(hps, &ptl, lLength, szBuffer);
    ptl.y -= fm.lMaxDescender;
  }
  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
