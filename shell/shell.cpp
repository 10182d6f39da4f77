/*
 * Remembers the client size from WM_SIZE and passes it to PaintClient on WM_PAINT, after erasing;
 * other messages go to the default procedure.
 */
#include "shell/shell.h"

static SHORT cxClient, cyClient;

MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HPS hps;

  switch (msg) {
    case WM_SIZE:
      cxClient = SHORT1FROMMP(mp2);
      cyClient = SHORT2FROMMP(mp2);
      return 0;

    case WM_PAINT:
      hps = WinBeginPaint(hwnd, NULLHANDLE, NULL);
      GpiErase(hps);
      PaintClient(hps, cxClient, cyClient);
      WinEndPaint(hps);
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}
