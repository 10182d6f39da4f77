// The three line joins and the three line ends of wide geometric lines:
// three V figures side by side, each stroked a twentieth of the client width
// wide in dark grey with a join and an end of its own, its spine drawn over
// it in black.
#include "pm/pm.h"

#define ID_PATH 1

static LONG cxClient, cyClient;  // unsigned 16-bit sizes, widened
static LONG alJoin[3] = {LINEJOIN_BEVEL, LINEJOIN_ROUND, LINEJOIN_MITRE};
static LONG alEnd[3] = {LINEEND_FLAT, LINEEND_SQUARE, LINEEND_ROUND};
static ULONG flFrameFlags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON |
                            FCF_SHELLPOSITION | FCF_TASKLIST;

// Figure i in the i-th third of the client: down from its upper left tip to
// the middle of the cell at a quarter of the height, up to its right tip.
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

static MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HPS hps;
  LONG i;

  switch (msg) {
    case WM_SIZE:
      cxClient = (USHORT)SHORT1FROMMP(mp2);
      cyClient = (USHORT)SHORT2FROMMP(mp2);
      return 0;

    case WM_PAINT:
      hps = WinBeginPaint(hwnd, NULLHANDLE, NULL);
      GpiErase(hps);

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

      WinEndPaint(hps);
      return 0;
  }
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

int main() {
  static CHAR szClientClass[] = "StrokeCap";
  HAB hab;
  HMQ hmq;
  HWND hwndFrame, hwndClient;
  QMSG qmsg;

  hab = WinInitialize(0);
  hmq = WinCreateMsgQueue(hab, 0);

  WinRegisterClass(hab, szClientClass, ClientWndProc, CS_SIZEREDRAW, 0);

  hwndFrame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flFrameFlags, szClientClass, NULL, 0L, NULLHANDLE, 0,
                                 &hwndClient);

  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);

  WinDestroyWindow(hwndFrame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 0;
}
