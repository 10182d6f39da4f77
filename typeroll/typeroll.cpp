// Every public outline font, one line each from the top of the client down,
// each line written in the font it names at 12 points. The table of fonts
// lives from window creation to destruction and is built again at a paint
// when the public fonts have changed.
#include "typeroll.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define LCID_FONT 1

static LONG lFonts;
static PFONTMETRICS pfmFonts;
static LONG lXRes, lYRes;
static SHORT cyClient;
static FATTRS fat;

LONG QueryOutlineFonts(HPS hps, PFONTMETRICS* ppfm) {
  LONG lAll, lReq, lOutline, i;
  PFONTMETRICS pfmAll, pfmOutline, pfmFit;

  *ppfm = NULL;
  lReq = 0;
  lAll = GpiQueryFonts(hps, QF_PUBLIC, NULL, &lReq, 0, NULL);
  if (lAll <= 0) return 0;

  pfmAll = (PFONTMETRICS)calloc((size_t)lAll, sizeof(FONTMETRICS));
  if (pfmAll == NULL) return 0;
  pfmOutline = (PFONTMETRICS)calloc((size_t)lAll, sizeof(FONTMETRICS));
  if (pfmOutline == NULL) {
    free(pfmAll);
    return 0;
  }

  lReq = lAll;
  GpiQueryFonts(hps, QF_PUBLIC, NULL, &lReq, sizeof(FONTMETRICS), pfmAll);

  lOutline = 0;
  for (i = 0; i < lReq; i++)
    if (pfmAll[i].fsDefn & FM_DEFN_OUTLINE) memcpy(&pfmOutline[lOutline++], &pfmAll[i], sizeof(FONTMETRICS));
  free(pfmAll);

  if (lOutline == 0) {
    free(pfmOutline);
    return 0;
  }
  // Should shrinking fail, the block serves at its full size.
  pfmFit = (PFONTMETRICS)realloc(pfmOutline, (size_t)lOutline * sizeof(FONTMETRICS));
  *ppfm = pfmFit != NULL ? pfmFit : pfmOutline;
  return lOutline;
}

static void ReleaseFonts(void) {
  if (lFonts > 0) free(pfmFonts);
  lFonts = 0;
  pfmFonts = NULL;
}

MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  CHAR szBuffer[64];
  FONTMETRICS fm;
  HAB hab;
  HDC hdc;
  HPS hps;
  LONG i;
  POINTL ptl;
  SIZEF sizfx;

  switch (msg) {
    case WM_CREATE:
      hps = WinGetPS(hwnd);
      // The window's anchor block is the program's: ask once now, so that
      // a later query reports only changes made after this point.
      hab = WinQueryAnchorBlock(hwnd);
      GpiQueryFontAction(hab, QFA_PUBLIC);
      lFonts = QueryOutlineFonts(hps, &pfmFonts);
      hdc = GpiQueryDevice(hps);
      DevQueryCaps(hdc, CAPS_HORIZONTAL_FONT_RES, 1, &lXRes);
      DevQueryCaps(hdc, CAPS_VERTICAL_FONT_RES, 1, &lYRes);
      WinReleasePS(hps);
      return 0;

    case WM_SIZE: cyClient = SHORT2FROMMP(mp2); return 0;

    case WM_PAINT:
      hps = WinBeginPaint(hwnd, NULLHANDLE, NULL);
      GpiErase(hps);

      hab = WinQueryAnchorBlock(hwnd);
      if (GpiQueryFontAction(hab, QFA_PUBLIC) & QFA_PUBLIC) {
        ReleaseFonts();
        lFonts = QueryOutlineFonts(hps, &pfmFonts);
      }

      ptl.x = 0;
      ptl.y = cyClient;

      // A 12-point box in device units, set once for all the fonts. The
      // product passes 32 bits from 2731 dpi on, so it is formed in 64.
      sizfx.cx = (FIXED)((int64_t)lXRes * 65536 * 12 / 72);
      sizfx.cy = (FIXED)((int64_t)lYRes * 65536 * 12 / 72);
      GpiSetCharBox(hps, &sizfx);

      for (i = 0; i < lFonts; i++) {
        memset(&fat, 0, sizeof fat);
        fat.usRecordLength = sizeof(FATTRS);
        fat.fsSelection = 0;
        fat.lMatch = 0;
        strncpy(fat.szFacename, pfmFonts[i].szFacename, FACESIZE);
        fat.szFacename[FACESIZE - 1] = '\0';
        fat.idRegistry = pfmFonts[i].idRegistry;
        fat.usCodePage = pfmFonts[i].usCodePage;
        fat.lMaxBaselineExt = 0;
        fat.lAveCharWidth = 0;
        fat.fsType = FATTR_TYPE_KERNING | FATTR_TYPE_MBCS;
        fat.fsFontUse = 0;

        GpiCreateLogFont(hps, NULL, LCID_FONT, &fat);
        GpiSetCharSet(hps, LCID_FONT);
        GpiQueryFontMetrics(hps, sizeof(FONTMETRICS), &fm);

        // Bounded format: a long face name cuts the line short.
        (void)snprintf(szBuffer, sizeof szBuffer, " %s - %d points", fm.szFacename, 12);

        ptl.y -= fm.lMaxAscender;
        GpiCharStringAt(hps, &ptl, (LONG)strlen(szBuffer), szBuffer);
        ptl.y -= fm.lMaxDescender;

        GpiSetCharSet(hps, LCID_DEFAULT);
        GpiDeleteSetId(hps, LCID_FONT);
      }
      WinEndPaint(hps);
      return 0;

    case WM_DESTROY: ReleaseFonts(); return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
