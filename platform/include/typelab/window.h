// Window services of the platform library: anchor blocks, queues, classes, windows,
// the message loop and the paint bracket.
#pragma once

#include "typelab/types.h"

typedef MRESULT(EXPENTRY* PFNWP)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

typedef struct _QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
  ULONG reserved;
} QMSG, *PQMSG;

// Messages.
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_SIZE 0x0007
#define WM_PAINT 0x0023
#define WM_CLOSE 0x0029
#define WM_QUIT 0x002A

// Class styles.
#define CS_SIZEREDRAW 0x00000004L

// Window styles.
#define WS_VISIBLE 0x80000000L

// Frame creation flags.
#define FCF_TITLEBAR 0x00000001L
#define FCF_SYSMENU 0x00000002L
#define FCF_SIZEBORDER 0x00000008L
#define FCF_MINBUTTON 0x00000010L
#define FCF_MAXBUTTON 0x00000020L
#define FCF_SHELLPOSITION 0x00000400L
#define FCF_TASKLIST 0x00000800L

#define HWND_DESKTOP ((HWND)1)

HAB WinInitialize(ULONG flOptions);
BOOL WinTerminate(HAB hab);
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);
BOOL WinDestroyMsgQueue(HMQ hmq);
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG flClientStyle, HMODULE hmod, ULONG idResources, PHWND phwndClient);
BOOL WinDestroyWindow(HWND hwnd);
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);
BOOL WinEndPaint(HPS hps);
HPS WinGetPS(HWND hwnd);
BOOL WinReleasePS(HPS hps);
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);
HAB WinQueryAnchorBlock(HWND hwnd);
