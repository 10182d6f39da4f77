// The entry point of the outline font browser.
#include "typeroll.h"

// The shell picks the size and position, so no call here sets them.
static ULONG flFrameFlags =
    FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_MINBUTTON | FCF_MAXBUTTON | FCF_SHELLPOSITION | FCF_TASKLIST;

int main() {
  static CHAR szClientClass[] = "TypeRoll";
  HAB hab;
  HMQ hmq;
  HWND hwndFrame, hwndClient;
  QMSG qmsg;

  hab = WinInitialize(0);
  hmq = WinCreateMsgQueue(hab, 0);

  // CS_SIZEREDRAW repaints the whole client on a resize, since lines are placed down from its top
  // edge.
  WinRegisterClass(hab, szClientClass, ClientWndProc, CS_SIZEREDRAW, 0);

  // WM_CREATE arrives during this call, so the font table is built before it returns.
  hwndFrame =
      WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flFrameFlags, szClientClass, NULL, 0L, NULLHANDLE, 0, &hwndClient);

  while (WinGetMsg(hab, &qmsg, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &qmsg);

  // Goes before the queue and anchor block, as WM_DESTROY still has to free the font table.
  WinDestroyWindow(hwndFrame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return 0;
}
