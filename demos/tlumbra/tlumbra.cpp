// A long slanted shadow from character attributes alone: on a blue client,
// the word in dark blue from a box three inches high and one wide, sheared
// two across for one up, then upright in red, one inch high, from the same
// start point.
#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  static CHAR szFacename[] = "Times New Roman";
  static CHAR szText[] = "Shadow";
  static LONG cbText = sizeof szText - 1;
  POINTL ptl, ptlShear;

  GpiSetColor(hps, CLR_BLUE);
  ptl.x = 0;
  ptl.y = 0;
  GpiMove(hps, &ptl);
  ptl.x = cxClient;
  ptl.y = cyClient;
  GpiBox(hps, DRO_FILL, &ptl, 0, 0);

  CreateOutlineFont(hps, LCID_FONT, szFacename, 0, 0);
  GpiSetCharSet(hps, LCID_FONT);

  GpiSetColor(hps, CLR_DARKBLUE);
  ScaleOutlineFont(hps, 2160, 720);
  ptlShear.x = 2;
  ptlShear.y = 1;
  GpiSetCharShear(hps, &ptlShear);

  ptl.x = (LONG)cxClient / 8;
  ptl.y = (LONG)cyClient / 4;
  GpiCharStringAt(hps, &ptl, cbText, szText);

  GpiSetColor(hps, CLR_RED);
  ScaleOutlineFont(hps, 720, 720);
  ptlShear.x = 0;
  ptlShear.y = 1;
  GpiSetCharShear(hps, &ptlShear);
  GpiCharStringAt(hps, &ptl, cbText, szText);

  GpiSetCharSet(hps, LCID_DEFAULT);
  GpiDeleteSetId(hps, LCID_FONT);
}
