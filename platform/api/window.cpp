// Window service entry points: check handles and arguments, call the window
// engine, record the call in the trace. Returned handles are traced as 1
// (a handle) or 0 (none), since handles are left out of the trace.
#include <string>

#include "typelab/typelab.h"
#include "trace/names.h"
#include "trace/trace.h"
#include "win/window.h"

using tl::win::System;
namespace trace = tl::trace;

namespace {
std::string qmsg(const QMSG& m) {
  return "QMSG{" + std::to_string(m.msg) + "," + std::to_string(m.mp1) + "," + std::to_string(m.mp2) + "}";
}

std::string quoted(PCSZ s) { return s ? trace::text(s, long(std::char_traits<char>::length(s))) : "null"; }

// A message and its parameters, with the message's name in the comment.
void message_args(trace::Line& t, ULONG msg, MPARAM mp1, MPARAM mp2) {
  t.arg(long(msg)).arg(long(mp1)).arg(long(mp2));
  if (t.on()) t.note(trace::message_name(msg));
}
}  // namespace

HAB WinInitialize(ULONG flOptions) {
  trace::Line t("WinInitialize");
  t.arg(long(flOptions));
  HAB h = System::get().initialize();
  // The window system has its driver now: the run's header goes first.
  if (t.on()) trace::header(System::get().describe());
  t.ret(h ? 1 : 0);
  return h;
}

BOOL WinTerminate(HAB hab) {
  trace::Line t("WinTerminate");
  return t.ret(System::get().terminate(hab) ? TRUE : FALSE);
}

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg) {
  trace::Line t("WinCreateMsgQueue");
  t.arg(cmsg);
  HMQ h = cmsg < 0 ? NULLHANDLE : System::get().create_queue(hab);
  t.ret(h ? 1 : 0);
  return h;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  trace::Line t("WinDestroyMsgQueue");
  return t.ret(System::get().destroy_queue(hmq) ? TRUE : FALSE);
}

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
  trace::Line t("WinRegisterClass");
  if (t.on()) {
    t.arg(trace::text(pszClassName, pszClassName ? long(std::char_traits<char>::length(pszClassName)) : 0))
        .arg(long(flStyle))
        .arg(long(cbWindowData))
        .note(trace::class_style_name(flStyle));
  }
  if (!pszClassName) return t.ret(FALSE);
  return t.ret(System::get().register_class(hab, pszClassName, pfnWndProc, flStyle) ? TRUE : FALSE);
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG flClientStyle, HMODULE, ULONG idResources, PHWND phwndClient) {
  trace::Line t("WinCreateStdWindow");
  if (t.on()) {
    const ULONG flags = pflCreateFlags ? *pflCreateFlags : 0;
    t.arg(long(flStyle)).arg(long(flags)).arg(quoted(pszClientClass)).arg(quoted(pszTitle));
    t.arg(long(flClientStyle)).arg(long(idResources));
    t.note(trace::window_style_name(flStyle)).note(trace::frame_flags_name(flags));
    t.note(trace::window_style_name(flClientStyle));
  }
  HWND client = NULLHANDLE;
  HWND frame = NULLHANDLE;
  if (hwndParent == HWND_DESKTOP && pszClientClass) frame = System::get().create_std_window(pszClientClass, &client);
  if (phwndClient) *phwndClient = client;
  t.ret(frame ? 1 : 0);
  return frame;
}

BOOL WinDestroyWindow(HWND hwnd) {
  trace::Line t("WinDestroyWindow");
  return t.ret(System::get().destroy_window(hwnd) ? TRUE : FALSE);
}

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast) {
  trace::Line t("WinGetMsg");
  t.arg(long(msgFilterFirst)).arg(long(msgFilterLast));
  // Filtering is not supported: every message is returned in turn.
  (void)hwndFilter;
  if (!pqmsg) return t.ret(FALSE);
  BOOL r = System::get().get_message(hab, pqmsg) ? TRUE : FALSE;
  t.ret(r);
  if (t.on()) t.out(qmsg(*pqmsg)).note(trace::message_name(pqmsg->msg));
  return r;
}

MRESULT WinDispatchMsg(HAB, PQMSG pqmsg) {
  trace::Line t("WinDispatchMsg");
  if (!pqmsg) return t.ret(MRESULT(0));
  if (t.on()) t.arg(qmsg(*pqmsg)).note(trace::message_name(pqmsg->msg));
  return t.ret(System::get().dispatch(*pqmsg));
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  trace::Line t("WinPostMsg");
  message_args(t, msg, mp1, mp2);
  return t.ret(System::get().post(hwnd, msg, mp1, mp2) ? TRUE : FALSE);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  trace::Line t("WinSendMsg");
  message_args(t, msg, mp1, mp2);
  return t.ret(System::get().send(hwnd, msg, mp1, mp2));
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  trace::Line t("WinDefWindowProc");
  message_args(t, msg, mp1, mp2);
  return t.ret(System::get().default_proc(hwnd, msg, mp1, mp2));
}

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
  trace::Line t("WinBeginPaint");
  // Only the space the platform supplies is supported.
  HPS h = hps == NULLHANDLE ? System::get().begin_paint(hwnd, prclPaint) : NULLHANDLE;
  t.ret(h ? 1 : 0);
  return h;
}

BOOL WinEndPaint(HPS hps) {
  trace::Line t("WinEndPaint");
  return t.ret(System::get().end_paint(hps) ? TRUE : FALSE);
}

HPS WinGetPS(HWND hwnd) {
  trace::Line t("WinGetPS");
  HPS h = System::get().get_ps(hwnd);
  t.ret(h ? 1 : 0);
  return h;
}

BOOL WinReleasePS(HPS hps) {
  trace::Line t("WinReleasePS");
  return t.ret(System::get().release_ps(hps) ? TRUE : FALSE);
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL) {
  trace::Line t("WinInvalidateRect");
  return t.ret(System::get().invalidate(hwnd, prcl) ? TRUE : FALSE);
}

HAB WinQueryAnchorBlock(HWND hwnd) {
  trace::Line t("WinQueryAnchorBlock");
  HAB h = System::get().anchor_of(hwnd);
  t.ret(h ? 1 : 0);
  return h;
}
