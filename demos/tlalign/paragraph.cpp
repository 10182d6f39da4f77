#include "paragraph.h"

#include <stdint.h>

// Positions and amounts are worked in 64 bits and narrowed to a LONG only
// where they are handed to the graphics calls, clamped to its range. For any
// rectangle a window can have (16-bit sizes, extra space within 32767 pels)
// that gives exactly the 32-bit results; beyond it, no arithmetic overflows.
typedef int64_t WIDE;

static LONG NarrowLong(WIDE w) {
  if (w > INT32_MAX) return INT32_MAX;
  if (w < INT32_MIN) return INT32_MIN;
  return (LONG)w;
}

// extra x 65536 / count as a FIXED: the product first, the quotient
// truncated toward zero.
static FIXED SpreadFixed(WIDE lExtra, WIDE lCount) { return (FIXED)NarrowLong(lExtra * 65536 / lCount); }

VOID FormatParagraph(HPS hps, PCSZ pszText, const RECTL* prcl, SHORT sAlign, SHORT sSpacing) {
  PCSZ pszNext, pszStart, pszEnd;
  POINTL ptl, aptl[TXTBOX_COUNT] = {};
  LONG lBreakCount, lCount;
  WIDE lWidth, lExtra, lHeight, x, y;

  lWidth = (WIDE)prcl->xRight - prcl->xLeft;
  pszNext = pszText;
  y = prcl->yTop;

  for (;;) {
    lBreakCount = 0;
    while (*pszNext == ' ') pszNext++;
    pszStart = pszEnd = pszNext;

    // Take words while the line, measured from its start with the blanks
    // between its words, stays narrower than the rectangle.
    for (;;) {
      while (*pszNext == ' ') pszNext++;
      while (*pszNext != ' ' && *pszNext != '\0') pszNext++;
      GpiQueryTextBox(hps, (LONG)(pszNext - pszStart), pszStart, TXTBOX_COUNT, aptl);

      if (aptl[TXTBOX_CONCAT].x < lWidth) {
        lBreakCount++;
        pszEnd = pszNext;
        if (*pszNext == '\0') break;
      } else {
        if (lBreakCount == 0)
          pszEnd = pszNext;  // a first word too wide for the line stands alone
        else {
          lBreakCount--;  // words taken minus one: the gaps between them
          pszNext = pszEnd;
        }
        break;
      }
    }

    lCount = (LONG)(pszEnd - pszStart);
    GpiQueryTextBox(hps, lCount, pszStart, TXTBOX_COUNT, aptl);
    y -= aptl[TXTBOX_TOPLEFT].y;
    lExtra = lWidth - aptl[TXTBOX_CONCAT].x;

    switch (sAlign) {
      case ALIGN_RIGHT: x = prcl->xLeft + lExtra; break;
      case ALIGN_CENTER: x = prcl->xLeft + lExtra / 2; break;
      case ALIGN_JUSTIFY:
        x = prcl->xLeft;
        // The last line of the text is left as it is, flush left.
        if (*pszNext != '\0') {
          if (lBreakCount > 0)
            GpiSetCharBreakExtra(hps, SpreadFixed(lExtra, lBreakCount));
          else if (lCount - 1 > 0)
            GpiSetCharExtra(hps, SpreadFixed(lExtra, lCount - 1));
        }
        break;
      default: x = prcl->xLeft; break;
    }

    ptl.x = NarrowLong(x);
    ptl.y = NarrowLong(y);
    GpiCharStringAt(hps, &ptl, lCount, pszStart);

    // The next line is measured and drawn without extra space.
    GpiSetCharExtra(hps, 0);
    GpiSetCharBreakExtra(hps, 0);

    y += aptl[TXTBOX_BOTTOMLEFT].y;
    lHeight = (WIDE)aptl[TXTBOX_TOPLEFT].y - aptl[TXTBOX_BOTTOMLEFT].y;
    if (sSpacing == SPACING_ONEHALF)
      y -= lHeight / 2;
    else if (sSpacing == SPACING_DOUBLE)
      y -= lHeight;

    if (*pszNext == '\0' || y <= prcl->yBottom) break;
  }
}
