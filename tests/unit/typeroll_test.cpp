// TypeRoll, which lists every outline record in its own font at twelve
// points, run as a program and as a window of this process, under a
// private fontconfig configuration whose font directory the test fills.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "font/catalog.h"
#include "support/anchor.h"
#include "support/face_lines.h"
#include "support/fonts.h"
#include "support/render.h"
#include "support/trace.h"
#include "typeroll.h"

MRESULT EXPENTRY ClientWndProc_TypeRoll(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

using testing_support::Anchor;
using testing_support::kBitmapFont;
using testing_support::kDingbats;
using testing_support::kMono;
using testing_support::kSans;
using testing_support::kSerif;
using testing_support::PrivateFonts;
using testing_support::TraceCapture;

using face_lines::drawn_lines;
using face_lines::expect_own_pitch;
using face_lines::Line;

namespace {

TEST(TypeRoll, ListsEveryOutlineRecordInItsOwnFontAtTwelvePoints) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  fonts.link(kSans, "b.ttf");
  fonts.link(kDingbats, "d.otf");
  fonts.link(kSerif, "c.ttf");
  fonts.write("tiny.bdf", kBitmapFont);
  for (int dpi : {96, 120}) {
    SCOPED_TRACE(std::to_string(dpi) + " dpi");
    auto r = testing_support::render("TypeRoll", "500x400", dpi, fonts.env());
    ASSERT_EQ(r.exit_code, 0) << r.error;
    std::vector<Line> lines = drawn_lines(r.trace);
    std::vector<std::string> texts;
    for (const Line& l : lines) texts.push_back(l.text);
    EXPECT_EQ(texts, (std::vector<std::string>{" D050000L - 12 points", " DejaVu Sans - 12 points",
                                               " DejaVu Sans - 12 points", " Liberation Serif - 12 points"}));
    expect_own_pitch(lines, 400);
    // The box: resolution x 65536 x 12 / 72, once, before any font.
    const std::string box = dpi == 96 ? "GpiSetCharBox (16,16) -> 1" : "GpiSetCharBox (20,20) -> 1";
    EXPECT_EQ(r.calls("GpiSetCharBox"), std::vector<std::string>{box});
    // The two faces of one name are told apart by their registry numbers.
    std::vector<std::string> created = r.calls("GpiCreateLogFont");
    ASSERT_EQ(created.size(), 4u);
    EXPECT_EQ(created[1], "GpiCreateLogFont 1 FATTRS{\"DejaVu Sans\",reg=2,cp=850} -> 2");
    EXPECT_EQ(created[2], "GpiCreateLogFont 1 FATTRS{\"DejaVu Sans\",reg=3,cp=850} -> 2");
    EXPECT_EQ(created[0], "GpiCreateLogFont 1 FATTRS{\"D050000L\",reg=1,cp=65400} -> 2");
  }
}

TEST(TypeRoll, WithoutOutlineFontsShowsTheErasedBackgroundOnly) {
  PrivateFonts fonts;
  fonts.write("tiny.bdf", kBitmapFont);
  auto r = testing_support::render("TypeRoll", "300x200", 96, fonts.env());
  ASSERT_EQ(r.exit_code, 0) << r.error;
  EXPECT_TRUE(r.calls("GpiCreateLogFont").empty());
  for (uint32_t p : r.image.pixels) ASSERT_EQ(p, 0xFFFFFFu);
}

// TypeRoll's window procedure in a window of this process, painted on
// demand.
class TypeRollWindow {
 public:
  TypeRollWindow() {
    hmq_ = WinCreateMsgQueue(anchor_.hab(), 0);
    WinRegisterClass(anchor_.hab(), "TypeRoll", ClientWndProc_TypeRoll, CS_SIZEREDRAW, 0);
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_SHELLPOSITION | FCF_TASKLIST;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "TypeRoll", nullptr, 0, NULLHANDLE, 0, &client_);
  }
  ~TypeRollWindow() {
    WinDestroyWindow(frame_);
    WinDestroyMsgQueue(hmq_);
  }
  // One paint of the whole client; the lines it drew.
  std::vector<std::string> paint() {
    TraceCapture trace;
    WinInvalidateRect(client_, nullptr, FALSE);
    QMSG q;
    if (!WinGetMsg(anchor_.hab(), &q, NULLHANDLE, 0, 0) || q.msg != WM_PAINT) return {"no paint"};
    WinDispatchMsg(anchor_.hab(), &q);
    std::vector<std::string> texts;
    for (const Line& l : drawn_lines(trace.read())) texts.push_back(l.text);
    return texts;
  }

 private:
  Anchor anchor_;
  HMQ hmq_ = NULLHANDLE;
  HWND frame_ = NULLHANDLE, client_ = NULLHANDLE;
};

TEST(TypeRoll, AFontInstalledOrRemovedWhileItRunsShowsAtTheNextPaint) {
  PrivateFonts fonts;
  fonts.link(kSans, "a.ttf");
  TypeRollWindow window;
  EXPECT_EQ(window.paint(), std::vector<std::string>{" DejaVu Sans - 12 points"});
  fonts.link(kSerif, "b.ttf");
  EXPECT_EQ(window.paint(), (std::vector<std::string>{" DejaVu Sans - 12 points", " Liberation Serif - 12 points"}));
  EXPECT_EQ(window.paint(), (std::vector<std::string>{" DejaVu Sans - 12 points", " Liberation Serif - 12 points"}));
  fonts.remove("a.ttf");
  EXPECT_EQ(window.paint(), std::vector<std::string>{" Liberation Serif - 12 points"});
  fonts.remove("b.ttf");
  EXPECT_EQ(window.paint(), std::vector<std::string>{});
  fonts.link(kMono, "c.ttf");
  EXPECT_EQ(window.paint(), std::vector<std::string>{" DejaVu Sans Mono - 12 points"});
}

// The change watch is read once for all the fonts a paint realises, not
// once for each.
TEST(TypeRoll, APaintReadsTheFontChangeWatchOnceForItsFonts) {
  PrivateFonts fonts;
  for (int i = 0; i < 20; ++i) fonts.link(i % 2 ? kSans : kSerif, "f" + std::to_string(i) + ".ttf");
  TypeRollWindow window;
  window.paint();  // the watch is set up at the first question
  const uint64_t before = tl::font::Catalog::get().watch_reads();
  ASSERT_EQ(window.paint().size(), 20u);
  // The list's own question, and one read for the fonts.
  EXPECT_LE(tl::font::Catalog::get().watch_reads() - before, 3u);
}

}  // namespace

// The 12-point box at high resolutions: the product passes 32 bits from
// 2731 dpi on and must still give dpi / 6 pels.
TEST(TypeRoll, SetsItsTwelvePointBoxAtAnyResolution) {
  PrivateFonts fonts;
  fonts.link(kSans, "sans.ttf");
  for (int dpi : {96, 2731, 10000}) {
    auto r = testing_support::render("TypeRoll", "200x100", dpi, fonts.env());
    ASSERT_EQ(r.exit_code, 0) << r.error;
    const auto boxes = r.calls("GpiSetCharBox");
    ASSERT_FALSE(boxes.empty()) << dpi;
    double cx = 0, cy = 0;
    std::istringstream in(boxes[0]);  // GpiSetCharBox (CX,CY) -> 1
    std::string name;
    char open = 0, comma = 0;
    in >> name >> open >> cx >> comma >> cy;
    ASSERT_TRUE(in && open == '(' && comma == ',') << boxes[0];
    EXPECT_NEAR(cx, dpi / 6.0, 1e-4) << dpi;
    EXPECT_NEAR(cy, dpi / 6.0, 1e-4) << dpi;
  }
}
