// The three line joins and the three line ends of wide geometric lines:
// three V figures side by side, each stroked a twentieth of the client width
// wide in dark grey with a join and an end of its own, its spine drawn over
// it in black. A program of its own: entry point and window procedure here,
// the figures in figures.cpp.
#include "figures.h"

static LONG cxClient, cyClient;  // unsigned 16-bit sizes, widened
static ULONG flFrameFlags =
    FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SHELLPOSITION | FCF_TASKLIST;

static MRESULT EXPENTRY ClientWndProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  HPS hps;

  switch (msg) {
    case WM_SIZE:
      cxClient = (USHORT)SHORT1FROMMP(mp2);
      cyClient = (USHORT)SHORT2FROMMP(mp2);
      return 0;

    case WM_PAINT:
      hps = WinBeginPaint(hwnd, NULLHANDLE, NULL);
      GpiErase(hps);
      PaintFigures(hps, cxClient, cyClient);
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

  hwndFrame =
      WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flFrameFlags, szClientClass, NULL, 0L, NULLHANDLE, 0, &hwndClient);

  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);

  WinDestroyWindow(hwndFrame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 0;
}
