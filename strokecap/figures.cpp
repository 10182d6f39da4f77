// The line end and join figures: three V shapes side by side, each stroked
// as a wide geometric line a twentieth of the client width wide in dark
// grey, with a join and an end of its own, then drawn over as a thick
// cosmetic line in black.
#include "figures.h"

#define ID_PATH 1

static LONG alJoin[3] = {LINEJOIN_BEVEL, LINEJOIN_ROUND, LINEJOIN_MITRE};
static LONG alEnd[3] = {LINEEND_FLAT, LINEEND_SQUARE, LINEEND_ROUND};

// Figure i in the i-th third of the client: down from its upper left tip to
// the middle of the cell at a quarter of the height, up to its right tip.
// Inside a path bracket the lines become the path.
static void DrawFigure(HPS hps, LONG i, LONG cx, LONG cy) {
  POINTL ptl;

  ptl.x = (10 * i + 1) * cx / 30;
  ptl.y = 3 * cy / 4;
  GpiMove(hps, &ptl);

  ptl.x = (10 * i + 5) * cx / 30;
  ptl.y = cy / 4;
  GpiLine(hps, &ptl);

  ptl.x = (10 * i + 9) * cx / 30;
  ptl.y = 3 * cy / 4;
  GpiLine(hps, &ptl);
}

void PaintFigures(HPS hps, LONG cxClient, LONG cyClient) {
  LONG i;

  // The attributes set for one figure stay for the next; each pass sets
  // them all again before it strokes.
  for (i = 0; i < 3; i++) {
    GpiSetLineJoin(hps, alJoin[i]);
    GpiSetLineEnd(hps, alEnd[i]);
    GpiSetLineWidthGeom(hps, cxClient / 20);
    GpiSetColor(hps, CLR_DARKGRAY);

    GpiBeginPath(hps, ID_PATH);
    DrawFigure(hps, i, cxClient, cyClient);
    GpiEndPath(hps);
    GpiStrokePath(hps, ID_PATH, 0);

    GpiSetLineWidth(hps, LINEWIDTH_THICK);
    GpiSetColor(hps, CLR_BLACK);
    DrawFigure(hps, i, cxClient, cyClient);
  }
}
