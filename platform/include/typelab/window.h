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

// The entry points. Each is described in one form: "NAME: what it does",
// then "Refuses:", the calls it turns down with no effect, then "Returns:".
// An unknown, stale or foreign handle is refused by every entry point.

// WinInitialize: makes an anchor block for the calling thread; the first
//   call opens the display (off-screen when TYPELAB_OUTPUT is set, else the
//   X server in DISPLAY). flOptions is not used.
// Refuses: nothing; a display that cannot be opened ends the process with
//   one line on standard error and exit code 1.
// Returns: the anchor block.
HAB WinInitialize(ULONG flOptions);

// WinTerminate: releases the anchor block; the last one closes the display.
// Refuses: an unknown anchor block.
// Returns: TRUE, or FALSE when refused.
BOOL WinTerminate(HAB hab);

// WinCreateMsgQueue: makes the anchor block's message queue. cmsg, the
//   queue's size, is not used: a queue grows as it must.
// Refuses: an unknown anchor block, one that has a queue, a negative cmsg.
// Returns: the queue, or NULLHANDLE when refused.
HMQ WinCreateMsgQueue(HAB hab, LONG cmsg);

// WinDestroyMsgQueue: destroys the queue and the messages in it.
// Refuses: an unknown queue.
// Returns: TRUE, or FALSE when refused.
BOOL WinDestroyMsgQueue(HMQ hmq);

// WinRegisterClass: registers the window class pszClassName of the anchor
//   block with its window procedure and class style, or replaces it. With
//   CS_SIZEREDRAW the whole client is painted again after every resize;
//   without it only what the new size uncovers. cbWindowData is not used.
// Refuses: an unknown anchor block, no or an empty name, no procedure.
// Returns: TRUE, or FALSE when refused.
BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData);

// WinCreateStdWindow: opens a frame window on the display, titled with the
//   program's name, and its client window of the class pszClientClass;
//   sends the client WM_CREATE, then WM_SIZE with its first size, and it
//   is painted at the next WinGetMsg. The styles, create flags, pszTitle,
//   hmod and idResources are not used.
// Refuses: a parent other than HWND_DESKTOP, no class name, a class the
//   calling thread's anchor block has not registered, an anchor block
//   without a queue, a window the display cannot make.
// Returns: the frame window and, in *phwndClient, the client; NULLHANDLE
//   (and NULLHANDLE in *phwndClient) when refused.
HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG flClientStyle, HMODULE hmod, ULONG idResources, PHWND phwndClient);

// WinDestroyWindow: destroys a frame and its client (either handle names
//   both), sending WM_DESTROY to the frame, then the client; their
//   presentation spaces and queued messages go with them.
// Refuses: an unknown window, one whose destruction is under way (a call
//   from its own WM_DESTROY).
// Returns: TRUE, or FALSE when refused.
BOOL WinDestroyWindow(HWND hwnd);

// WinGetMsg: waits for the next message of the anchor block's queue: a
//   posted message first, else WM_PAINT for a client with something to
//   paint. Display events become messages on the way (a resize WM_SIZE, the
//   close button WM_CLOSE). The filters are not used: every message comes
//   in turn.
// Refuses: no pqmsg, an unknown anchor block, one without a queue.
// Returns: FALSE for WM_QUIT and when refused, TRUE for any other message;
//   the message in *pqmsg (zeroed when refused).
BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast);

// WinDispatchMsg: calls the window procedure of pqmsg->hwnd with the
//   message (WinDefWindowProc for a window without one).
// Refuses: no pqmsg, an unknown window.
// Returns: what the procedure returned; 0 when refused.
MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg);

// WinPostMsg: appends the message to the queue of the window's thread.
// Refuses: an unknown window, one whose queue is gone.
// Returns: TRUE, or FALSE when refused.
BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// WinSendMsg: calls the window procedure with the message at once
//   (WinDefWindowProc for a window without one).
// Refuses: an unknown window.
// Returns: what the procedure returned; 0 when refused.
MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// WinDefWindowProc: the default handling of a message: WM_CLOSE posts
//   WM_QUIT, WM_PAINT validates the client (a paint that draws nothing);
//   every other message is left alone.
// Refuses: nothing; an unknown window is left alone.
// Returns: 0.
MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// WinBeginPaint: opens the client's paint bracket: a presentation space on
//   its back buffer, clipped to the update region, which is then empty.
//   *prclPaint (if given) gets the region's bounds in world coordinates.
// Refuses: a space of the caller's own (hps other than NULLHANDLE), an
//   unknown or frame window, a client in its paint bracket already, a
//   client that has no size yet.
// Returns: the space, or NULLHANDLE when refused.
HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint);

// WinEndPaint: closes the paint bracket: draws what the space held back,
//   destroys it and shows the painted area on the display.
// Refuses: a space that no WinBeginPaint returned.
// Returns: TRUE, or FALSE when refused.
BOOL WinEndPaint(HPS hps);

// WinGetPS: a presentation space on the client's back buffer, outside the
//   paint bracket and not clipped to the update region, which it leaves
//   alone. Before the client's first size (at WM_CREATE) its area is
//   empty, but it answers for the device (font resolution). Release it
//   with WinReleasePS.
// Refuses: an unknown or frame window.
// Returns: the space, or NULLHANDLE when refused.
HPS WinGetPS(HWND hwnd);

// WinReleasePS: destroys a space that WinGetPS returned.
// Refuses: any other space.
// Returns: TRUE, or FALSE when refused.
BOOL WinReleasePS(HPS hps);

// WinInvalidateRect: adds *prcl (the client's world coordinates; no prcl:
//   the whole client), cut to the client, to the update region, so that a
//   WM_PAINT follows. A frame stands for its client; fIncludeChildren is
//   not used.
// Refuses: an unknown window, a client that has no size yet, a rectangle
//   whose right lies left of its left or whose top lies below its bottom.
// Returns: TRUE, or FALSE when refused.
BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL fIncludeChildren);

// WinQueryAnchorBlock: the anchor block a window belongs to; for
//   HWND_DESKTOP, the calling thread's.
// Refuses: an unknown window.
// Returns: the anchor block, or NULLHANDLE when refused.
HAB WinQueryAnchorBlock(HWND hwnd);
