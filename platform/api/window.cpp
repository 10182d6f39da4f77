// Window service entry points: check handles and arguments, call the window
// engine, record the call in the trace. Returned handles are traced as 1
// (a handle) or 0 (none), since handles are left out of the trace.
#include <string>

#include "trace/trace.h"
#include "typelab/typelab.h"
#include "win/window.h"

using tl::win::System;
namespace trace = tl::trace;
using tl::calls::Id;

namespace {
using trace::qmsg;

// Null becomes the bare word null, which keeps it apart from an empty string.
std::string quoted(PCSZ s) { return s ? trace::text(s, long(std::char_traits<char>::length(s))) : "null"; }

// A message and its parameters; the table names the message.
void message_args(trace::Line& t, ULONG msg, MPARAM mp1, MPARAM mp2) { t.arg(long(msg)).arg(long(mp1)).arg(long(mp2)); }
}  // namespace

HAB WinInitialize(ULONG flOptions) {
  trace::Line t(Id::WinInitialize);
  t.arg(long(flOptions));
  HAB h = System::get().initialize();
  t.made(trace::Handle::Anchor, h);
  // The window system has its driver now: the run's header goes first.
  if (t.on()) trace::header(System::get().describe());
  // The traced value and the returned one differ, so the usual return t.ret(...) cannot be used
  // here; the same holds in the other calls that return a handle.
  t.ret(h ? 1 : 0);
  return h;
}

BOOL WinTerminate(HAB hab) {
  trace::Line t(Id::WinTerminate);
  t.uses(trace::Handle::Anchor, hab);
  if (!System::get().terminate(hab)) return t.refuse(FALSE, "not an anchor block");
  return t.ret(TRUE);
}

HMQ WinCreateMsgQueue(HAB hab, LONG cmsg) {
  trace::Line t(Id::WinCreateMsgQueue);
  t.arg(cmsg);
  t.uses(trace::Handle::Anchor, hab);
  // A negative size never reaches the engine. Other sizes are only traced: create_queue() is not
  // told them, so they do not limit the queue here.
  HMQ h = cmsg < 0 ? NULLHANDLE : System::get().create_queue(hab);
  t.made(trace::Handle::Queue, h);
  // The size is looked at again because a null handle alone does not tell the two causes apart.
  if (!h && t.on()) t.note(cmsg < 0 ? "refused: a negative size" : "refused: not an anchor block, or one with a queue");
  t.ret(h ? 1 : 0);
  return h;
}

BOOL WinDestroyMsgQueue(HMQ hmq) {
  trace::Line t(Id::WinDestroyMsgQueue);
  t.uses(trace::Handle::Queue, hmq);
  if (!System::get().destroy_queue(hmq)) return t.refuse(FALSE, "not a message queue");
  return t.ret(TRUE);
}

BOOL WinRegisterClass(HAB hab, PCSZ pszClassName, PFNWP pfnWndProc, ULONG flStyle, ULONG cbWindowData) {
  trace::Line t(Id::WinRegisterClass);
  t.uses(trace::Handle::Anchor, hab);
  if (t.on()) {
    // The length is taken only from a non-null name, as this runs before the null check below.
    t.arg(trace::text(pszClassName, pszClassName ? long(std::char_traits<char>::length(pszClassName)) : 0))
        .arg(long(flStyle))
        .arg(long(cbWindowData));
  }
  if (!pszClassName) return t.refuse(FALSE, "no class name");
  // The engine answers three causes with one false, so the reason lists them all.
  if (!System::get().register_class(hab, pszClassName, pfnWndProc, flStyle))
    return t.refuse(FALSE, "not an anchor block, no window procedure or an empty name");
  return t.ret(TRUE);
}

HWND WinCreateStdWindow(HWND hwndParent, ULONG flStyle, PULONG pflCreateFlags, PCSZ pszClientClass, PCSZ pszTitle,
                        ULONG flClientStyle, HMODULE, ULONG idResources, PHWND phwndClient) {
  trace::Line t(Id::WinCreateStdWindow);
  if (t.on()) {
    // The creation flags are read for the trace alone and may be null; they are not passed to the
    // engine.
    const ULONG flags = pflCreateFlags ? *pflCreateFlags : 0;
    t.arg(long(flStyle)).arg(long(flags)).arg(quoted(pszClientClass)).arg(quoted(pszTitle));
    t.arg(long(flClientStyle)).arg(long(idResources));
  }
  HWND client = NULLHANDLE;
  HWND frame = NULLHANDLE;
  // Both conditions must hold before the engine is asked. Otherwise frame and client keep
  // NULLHANDLE, which the lines below rely on.
  if (hwndParent == HWND_DESKTOP && pszClientClass) frame = System::get().create_std_window(pszClientClass, &client);
  // Written on failure too, so the caller gets NULLHANDLE there and not whatever its variable held
  // before.
  if (phwndClient) *phwndClient = client;
  // The reasons are tested in the order of the condition above: with a wrong parent and no class
  // name, the parent is named. The last one is what remains when the engine itself said no.
  if (!frame && t.on())
    t.note(hwndParent != HWND_DESKTOP ? "refused: a parent other than HWND_DESKTOP"
           : !pszClientClass          ? "refused: no class name"
                                      : "refused: no class of that name, or no queue");
  // One call makes two handles, and both are made known to the trace so that later lines can refer
  // to either.
  t.made(trace::Handle::Frame, frame).made(trace::Handle::Client, client);
  t.ret(frame ? 1 : 0);
  return frame;
}

BOOL WinDestroyWindow(HWND hwnd) {
  trace::Line t(Id::WinDestroyWindow);
  t.uses(trace::Handle::Frame, hwnd);
  // A window procedure that destroys its own window again while it is going away gets FALSE here.
  if (!System::get().destroy_window(hwnd)) return t.refuse(FALSE, "not a window, or one being destroyed");
  return t.ret(TRUE);
}

BOOL WinGetMsg(HAB hab, PQMSG pqmsg, HWND hwndFilter, ULONG msgFilterFirst, ULONG msgFilterLast) {
  trace::Line t(Id::WinGetMsg);
  t.arg(long(msgFilterFirst)).arg(long(msgFilterLast));
  t.uses(trace::Handle::Anchor, hab);
  // Filtering is not supported: every message is returned in turn.
  (void)hwndFilter;
  if (!pqmsg) return t.refuse(FALSE, "no QMSG given");
  // FALSE is an ordinary answer, the one that ends a message loop, so it is traced as a result and
  // not as a refusal.
  BOOL r = System::get().get_message(hab, pqmsg) ? TRUE : FALSE;
  t.ret(r);
  if (t.on()) t.out(qmsg(*pqmsg)).note(trace::name("wm", long(pqmsg->msg)));
  // A paint at a size other than the last one's says so: the sizes a
  // window went through are not messages the program's calls show.
  if (t.on() && r && pqmsg->msg == WM_PAINT)
    if (const tl::win::Window* w = System::get().window(pqmsg->hwnd)) {
      t.paint_size(w->width, w->height);
      // A paint of part of the client (an exposure) says which part.
      t.paint_region(System::get().update_rects(pqmsg->hwnd));
    }
  return r;
}

MRESULT WinDispatchMsg(HAB hab, PQMSG pqmsg) {
  trace::Line t(Id::WinDispatchMsg);
  (void)hab;  // the message's window says where it goes
  // Has to come before the next line, which reads the window out of the message.
  if (!pqmsg) return t.ret(MRESULT(0));
  t.uses(trace::Handle::Client, pqmsg->hwnd);
  if (t.on()) t.arg(qmsg(*pqmsg)).note(trace::name("wm", long(pqmsg->msg)));
  // The window procedure runs inside this call, and t stays alive until it returns, so the calls
  // it makes fall within this one.
  return t.ret(System::get().dispatch(*pqmsg));
}

BOOL WinPostMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  trace::Line t(Id::WinPostMsg);
  t.uses(trace::Handle::Client, hwnd);
  message_args(t, msg, mp1, mp2);
  // The message is only queued here; its procedure runs later, from WinDispatchMsg. WinSendMsg
  // below runs it before returning.
  if (!System::get().post(hwnd, msg, mp1, mp2)) return t.refuse(FALSE, "not a window");
  return t.ret(TRUE);
}

MRESULT WinSendMsg(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  trace::Line t(Id::WinSendMsg);
  t.uses(trace::Handle::Client, hwnd);
  message_args(t, msg, mp1, mp2);
  // Nothing is refused here: the result belongs to the window procedure and may be any value, so
  // none is left to mean failure.
  return t.ret(System::get().send(hwnd, msg, mp1, mp2));
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  trace::Line t(Id::WinDefWindowProc);
  t.uses(trace::Handle::Client, hwnd);
  message_args(t, msg, mp1, mp2);
  // Passes the answer on untouched, as for WinSendMsg; window procedures call this for messages
  // they do not handle themselves.
  return t.ret(System::get().default_proc(hwnd, msg, mp1, mp2));
}

HPS WinBeginPaint(HWND hwnd, HPS hps, PRECTL prclPaint) {
  trace::Line t(Id::WinBeginPaint);
  // Only the space the platform supplies is supported.
  t.uses(trace::Handle::Client, hwnd);
  // A space passed in is named in the comment; the one made is the usual.
  if (hps != NULLHANDLE) t.note("hps=given");
  // With a space given, the engine is not asked, no paint begins and prclPaint is left as it was.
  HPS h = hps == NULLHANDLE ? System::get().begin_paint(hwnd, prclPaint) : NULLHANDLE;
  t.made(trace::Handle::Space, h);
  if (!h && t.on())
    t.note(hps != NULLHANDLE ? "refused: a space of its own given"
                             : "refused: not a client window, or a paint under way");
  t.ret(h ? 1 : 0);
  return h;
}

BOOL WinEndPaint(HPS hps) {
  trace::Line t(Id::WinEndPaint);
  t.uses(trace::Handle::Space, hps);
  // Takes only spaces from WinBeginPaint; one from WinGetPS goes back through WinReleasePS, and
  // neither call accepts the other's.
  if (!System::get().end_paint(hps)) return t.refuse(FALSE, "not a space WinBeginPaint gave");
  return t.ret(TRUE);
}

HPS WinGetPS(HWND hwnd) {
  trace::Line t(Id::WinGetPS);
  t.uses(trace::Handle::Client, hwnd);
  // Needs no paint under way, unlike the space WinBeginPaint gives, and is the caller's to hand
  // back.
  HPS h = System::get().get_ps(hwnd);
  t.made(trace::Handle::Space, h);
  if (!h && t.on()) t.note("refused: not a client window");
  t.ret(h ? 1 : 0);
  return h;
}

BOOL WinReleasePS(HPS hps) {
  trace::Line t(Id::WinReleasePS);
  t.uses(trace::Handle::Space, hps);
  if (!System::get().release_ps(hps)) return t.refuse(FALSE, "not a space WinGetPS gave");
  return t.ret(TRUE);
}

BOOL WinInvalidateRect(HWND hwnd, const RECTL* prcl, BOOL) {
  trace::Line t(Id::WinInvalidateRect);
  t.uses(trace::Handle::Client, hwnd);
  // The rectangle goes into the comment of the trace line, not among its arguments. Null is passed
  // on to the engine as it is.
  if (t.on()) t.note(prcl ? "rect=" + tl::calls::rect(*prcl) : "rect=null");
  if (!System::get().invalidate(hwnd, prcl)) return t.refuse(FALSE, "not a window, or a rectangle turned over");
  return t.ret(TRUE);
}

HAB WinQueryAnchorBlock(HWND hwnd) {
  trace::Line t(Id::WinQueryAnchorBlock);
  t.uses(trace::Handle::Client, hwnd);
  // No made() here: the anchor block already exists and was made known by WinInitialize. A window
  // without one gives 0 in the trace, with no reason noted.
  HAB h = System::get().anchor_of(hwnd);
  t.ret(h ? 1 : 0);
  return h;
}
