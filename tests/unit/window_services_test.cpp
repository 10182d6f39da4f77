// Window services driven in this process through the offscreen driver: a
// window without CS_SIZEREDRAW keeps its picture across a resize, a window
// destroyed again from its own WM_DESTROY, and calls with odd arguments
// fail cleanly.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "support/anchor.h"
#include "support/env.h"
#include "support/render.h"
#include "support/surface.h"
#include "support/temp_dir.h"

using testing_support::TempDir;

namespace {

// Each paint fills the area it may paint with the next colour: blue, then
// red, then green.
int paints = 0;

MRESULT EXPENTRY KeepingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  static const LONG colors[] = {CLR_BLUE, CLR_RED, CLR_GREEN};
  HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
  GpiSetColor(hps, colors[paints++ % 3]);
  POINTL origin{0, 0}, corner{4000, 4000};
  GpiMove(hps, &origin);
  GpiBox(hps, DRO_FILL, &corner, 0, 0);
  WinEndPaint(hps);
  return 0;
}

// Runs one window of class style 0 off-screen through `sizes`; the PNG.
testing_support::Image run_keeping_window(const std::string& sizes) {
  TempDir dir;
  std::string png = dir.file("out.png");
  testing_support::ScopedEnv output("TYPELAB_OUTPUT", png), size("TYPELAB_SIZE", sizes);
  paints = 0;
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  EXPECT_TRUE(WinRegisterClass(hab, "Keeping", KeepingProc, 0, 0));
  ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
  HWND client = NULLHANDLE;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Keeping", nullptr, 0, NULLHANDLE, 0, &client);
  EXPECT_NE(frame, NULLHANDLE);
  QMSG q;
  while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &q);
  WinDestroyWindow(frame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
  return testing_support::load_png(png);
}

TEST(WindowServices, WithoutSizeRedrawAResizeKeepsThePictureAndPaintsOnlyWhatIsNew) {
  // Wider: the first paint stays on the left, the second fills the strip.
  testing_support::Image wider = run_keeping_window("100x100,200x100");
  ASSERT_EQ(wider.width, 200);
  EXPECT_EQ(wider.world(10, 50), 0x0000FFu);
  EXPECT_EQ(wider.world(150, 50), 0xFF0000u);
  // Taller: the picture stays at the lower-left corner; the new top is painted.
  testing_support::Image taller = run_keeping_window("100x100,100x150");
  ASSERT_EQ(taller.height, 150);
  EXPECT_EQ(taller.world(50, 10), 0x0000FFu);
  EXPECT_EQ(taller.world(50, 140), 0xFF0000u);
  // Smaller: nothing is new, nothing is painted, and the PNG has the last size.
  testing_support::Image smaller = run_keeping_window("200x200,100x100");
  EXPECT_EQ(smaller.width, 100);
  EXPECT_EQ(smaller.height, 100);
  EXPECT_EQ(smaller.world(50, 50), 0x0000FFu);
  EXPECT_EQ(paints, 1);
}

// On WM_DESTROY the client destroys itself and its frame again.
HWND frame_to_destroy = NULLHANDLE;
int destroy_messages = 0;
std::vector<BOOL> nested_results;

MRESULT EXPENTRY SelfDestroyingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_DESTROY) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  ++destroy_messages;
  nested_results.push_back(WinDestroyWindow(hwnd));
  nested_results.push_back(WinDestroyWindow(frame_to_destroy));
  return 0;
}

TEST(WindowServices, DestroyingAWindowFromItsOwnDestroyReturnsFalseWithoutRecursing) {
  testing_support::Anchor anchor;
  HMQ hmq = WinCreateMsgQueue(anchor.hab(), 0);
  ASSERT_TRUE(WinRegisterClass(anchor.hab(), "SelfDestroying", SelfDestroyingProc, 0, 0));
  // Destroyed through the frame, then through the client.
  for (bool through_frame : {true, false}) {
    SCOPED_TRACE(through_frame ? "frame" : "client");
    ULONG flags = FCF_TITLEBAR;
    HWND client = NULLHANDLE;
    frame_to_destroy =
        WinCreateStdWindow(HWND_DESKTOP, 0, &flags, "SelfDestroying", nullptr, 0, NULLHANDLE, 0, &client);
    ASSERT_NE(frame_to_destroy, NULLHANDLE);
    destroy_messages = 0;
    nested_results.clear();
    EXPECT_TRUE(WinDestroyWindow(through_frame ? frame_to_destroy : client));
    EXPECT_EQ(destroy_messages, 1);
    EXPECT_EQ(nested_results, (std::vector<BOOL>{FALSE, FALSE}));
    EXPECT_FALSE(WinDestroyWindow(frame_to_destroy)) << "the frame outlived its destruction";
    EXPECT_FALSE(WinDestroyWindow(client)) << "the client outlived its destruction";
  }
  WinDestroyMsgQueue(hmq);
}

TEST(WindowServices, OddArgumentsFailCleanly) {
  QMSG q;
  q.msg = 12345;
  EXPECT_FALSE(WinGetMsg(NULLHANDLE, &q, NULLHANDLE, 0, 0));
  EXPECT_EQ(q.msg, 0u);  // nothing of the caller's is traced as a message
  EXPECT_FALSE(WinInvalidateRect(0x30010001, nullptr, FALSE));
  EXPECT_EQ(WinBeginPaint(0x40010001, NULLHANDLE, nullptr), NULLHANDLE);  // a space is no window

  testing_support::MemoryPS ps;
  LONG caps[2] = {-1, -1};
  EXPECT_TRUE(DevQueryCaps(GpiQueryDevice(ps.hps()), INT_MAX, 2, caps));  // past the last item: zeros
  EXPECT_EQ(caps[0], 0);
  EXPECT_EQ(caps[1], 0);
  EXPECT_FALSE(DevQueryCaps(GpiQueryDevice(ps.hps()), 37, -1, caps));
}

TEST(Handles, AStaleHandleNeverNamesALiveObjectAgain) {
  HPS first;
  {
    testing_support::MemoryPS ps;
    first = ps.hps();
  }
  // Far more spaces than a slot has generations, one at a time.
  for (int i = 0; i < 5000; ++i) {
    testing_support::MemoryPS ps;
    ASSERT_NE(ps.hps(), first) << i;
    ASSERT_FALSE(GpiSetColor(first, CLR_RED)) << i;
  }
}

}  // namespace
