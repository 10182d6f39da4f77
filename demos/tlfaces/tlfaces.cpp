// Every public outline face, one line each at 12 points, each line drawn in
// the face it names, from the top of the client down until it is full.
#include <stdio.h>
#include <string.h>

#include "shell/shell.h"
#include "shell/toolkit.h"

#define LCID_FONT 1
#define POINT_SIZE 120

void PaintClient(HPS hps, SHORT cxClient, SHORT cyClient) {
  CHAR szBuffer[64];
  FONTMETRICS fm;
  POUTLINEFACELIST pofl;
  LONG lFace;
  POINTL ptl;

  (void)cxClient;
  pofl = QueryOutlineFaces(hps);
  if (pofl == NULL) return;

  ptl.x = 0;
  ptl.y = cyClient;
  lFace = 0;
  while (lFace < pofl->lCount) {
    CreateOutlineFont(hps, LCID_FONT, pofl->aszFacename[lFace], 0, 0);
    GpiSetCharSet(hps, LCID_FONT);
    ScaleOutlineFont(hps, POINT_SIZE, POINT_SIZE);
    GpiQueryFontMetrics(hps, sizeof(FONTMETRICS), &fm);

    // Bounded format: a long face name cuts the line short.
    (void)snprintf(szBuffer, sizeof szBuffer, "%s - %d decipoints, width %d", fm.szFacename, POINT_SIZE, POINT_SIZE);

    ptl.y -= fm.lMaxAscender;
    GpiCharStringAt(hps, &ptl, (LONG)strlen(szBuffer), szBuffer);
    ptl.y -= fm.lMaxDescender;

    GpiSetCharSet(hps, LCID_DEFAULT);
    GpiDeleteSetId(hps, LCID_FONT);

    // The test comes after the line: the last one drawn may lie below the edge.
    if (ptl.y < 0) break;
    lFace++;
  }
}
