#include "shell/toolkit.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

LONG CreateOutlineFont(HPS hps, LONG lcid, PCSZ pszFacename, USHORT fsSelection, USHORT usCodePage) {
  FATTRS fat;
  LONG lResult;

  memset(&fat, 0, sizeof fat);
  fat.usRecordLength = sizeof(FATTRS);
  fat.fsSelection = fsSelection;
  fat.lMatch = 0;
  // The name has at most 31 characters; a longer one is cut to fit.
  strncpy(fat.szFacename, pszFacename, FACESIZE - 1);
  fat.idRegistry = 0;
  fat.usCodePage = usCodePage;
  fat.lMaxBaselineExt = 0;
  fat.lAveCharWidth = 0;
  fat.fsType = FATTR_TYPE_KERNING | FATTR_TYPE_MBCS;
  fat.fsFontUse = 0;

  lResult = GpiCreateLogFont(hps, NULL, lcid, &fat);

  // Not found under the default code page: try the symbol code page.
  if (lResult == FONT_DEFAULT && usCodePage == 0) {
    fat.usCodePage = 65400;
    lResult = GpiCreateLogFont(hps, NULL, lcid, &fat);
  }
  return lResult;
}

BOOL ScaleOutlineFont(HPS hps, LONG lPointSize, LONG lPointWidth) {
  HDC hdc;
  LONG xRes = 0, yRes = 0;
  POINTL aptl[2];
  SIZEF sizfx;

  hdc = GpiQueryDevice(hps);
  DevQueryCaps(hdc, CAPS_HORIZONTAL_FONT_RES, 1, &xRes);
  DevQueryCaps(hdc, CAPS_VERTICAL_FONT_RES, 1, &yRes);

  if (lPointWidth == 0) lPointWidth = lPointSize;

  // Sixteenths of a device unit, rounded for positive sizes. The products
  // are formed in 64 bits: a high resolution times a large size passes 32.
  aptl[0].x = 0;
  aptl[0].y = 0;
  aptl[1].x = (LONG)(((int64_t)xRes * 16 * lPointWidth + 360) / 720);
  aptl[1].y = (LONG)(((int64_t)yRes * 16 * lPointSize + 360) / 720);

  GpiConvert(hps, CVTC_DEVICE, CVTC_PAGE, 2, aptl);

  // Sixteenths times 4096 give FIXED page units.
  sizfx.cx = (FIXED)((ULONG)(aptl[1].x - aptl[0].x) << 12);
  sizfx.cy = (FIXED)((ULONG)(aptl[1].y - aptl[0].y) << 12);

  return GpiSetCharBox(hps, &sizfx);
}

// The cached face list: held from the first call until the process ends,
// rebuilt when the platform reports a change of the public fonts.
static POUTLINEFACELIST pofl = NULL;

#define OUTLINEFACELIST_SIZE(n) (offsetof(OUTLINEFACELIST, aszFacename) + (size_t)(n)*FACESIZE)

POUTLINEFACELIST QueryOutlineFaces(HPS hps) {
  HAB hab;
  LONG lAction, lFonts, lReqFonts, i;
  PFONTMETRICS pfm;
  POUTLINEFACELIST poflNew;

  // The anchor block of the thread that paints: the one the program holds.
  hab = WinQueryAnchorBlock(HWND_DESKTOP);
  lAction = GpiQueryFontAction(hab, QFA_PUBLIC);
  if (!(lAction & QFA_PUBLIC) && pofl != NULL) return pofl;

  if (pofl != NULL) {
    free(pofl);
    pofl = NULL;
  }

  lReqFonts = 0;
  lFonts = GpiQueryFonts(hps, QF_PUBLIC, NULL, &lReqFonts, 0, NULL);
  if (lFonts <= 0) return NULL;

  pfm = (PFONTMETRICS)calloc((size_t)lFonts, sizeof(FONTMETRICS));
  if (pfm == NULL) return NULL;

  lReqFonts = lFonts;
  GpiQueryFonts(hps, QF_PUBLIC, NULL, &lReqFonts, sizeof(FONTMETRICS), pfm);

  pofl = (POUTLINEFACELIST)malloc(OUTLINEFACELIST_SIZE(1));
  if (pofl == NULL) {
    free(pfm);
    return NULL;
  }
  pofl->lCount = 0;

  for (i = 0; i < lReqFonts; i++) {
    if (!(pfm[i].fsDefn & FM_DEFN_OUTLINE)) continue;
    poflNew = (POUTLINEFACELIST)realloc(pofl, OUTLINEFACELIST_SIZE(pofl->lCount + 1));
    if (poflNew == NULL) {
      free(pfm);
      free(pofl);
      pofl = NULL;
      return NULL;
    }
    pofl = poflNew;
    strncpy(pofl->aszFacename[pofl->lCount], pfm[i].szFacename, FACESIZE - 1);
    pofl->aszFacename[pofl->lCount][FACESIZE - 1] = '\0';
    pofl->lCount++;
  }
  free(pfm);
  return pofl;
}
