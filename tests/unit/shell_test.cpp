// The demo shell's window procedure: what it keeps from WM_SIZE, what it
// hands to PaintClient, and what it passes on to the default procedure.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "shell/shell.h"
#include "support/render.h"
#include "support/temp_dir.h"
#include "support/trace.h"

namespace {
std::vector<std::pair<SHORT, SHORT>> painted;
}

void PaintClient(HPS, SHORT cxClient, SHORT cyClient) { painted.push_back({cxClient, cyClient}); }

namespace {

TEST(ClientWndProc, KeepsTheClientSizeAndPassesItToEveryPaint) {
  std::vector<std::string> lines;
  {
    testing_support::TraceCapture trace;
    const HWND hwnd = 0x30010001;  // no such window: the platform calls fail, the shell goes on

    painted.clear();
    EXPECT_EQ(ClientWndProc(hwnd, WM_PAINT, 0, 0), 0u);  // before any size: 0 by 0
    EXPECT_EQ(ClientWndProc(hwnd, WM_SIZE, MPFROM2SHORT(0, 0), MPFROM2SHORT(640, 480)), 0u);
    EXPECT_EQ(ClientWndProc(hwnd, WM_PAINT, 0, 0), 0u);
    // Sizes are signed 16-bit values: 40000 arrives as -25536.
    EXPECT_EQ(ClientWndProc(hwnd, WM_SIZE, 0, MPFROM2SHORT(40000, 7)), 0u);
    EXPECT_EQ(ClientWndProc(hwnd, WM_PAINT, 0, 0), 0u);
    ClientWndProc(hwnd, WM_CLOSE, 0, 0);
    ClientWndProc(hwnd, WM_CREATE, 0, 0);

    lines = trace.lines();
  }
  std::vector<std::pair<SHORT, SHORT>> want = {{0, 0}, {640, 480}, {-25536, 7}};
  EXPECT_EQ(painted, want);

  // Each paint brackets the erase; only the two messages the shell does not
  // handle reach the default procedure.
  std::vector<std::string> want_lines;
  for (int i = 0; i < 3; ++i) {
    want_lines.push_back("WinBeginPaint -> 0");
    want_lines.push_back("GpiErase -> 0");
    want_lines.push_back("WinEndPaint -> 0");
  }
  want_lines.push_back("WinDefWindowProc 41 0 0 -> 0");
  want_lines.push_back("WinDefWindowProc 1 0 0 -> 0");
  EXPECT_EQ(lines, want_lines);
}

TEST(Program, ClosesWithExitCodeZeroAfterTheLastPaint) {
  auto r = testing_support::render("tlheights", "320x200");
  EXPECT_EQ(r.exit_code, 0) << r.error;
  // Created, sized, painted once, then closed by the default procedure.
  std::vector<std::string> msgs;
  for (const testing_support::Call& c : r.trace.calls())
    if (c.name == "WinDispatchMsg" || c.name == "WinDefWindowProc" || c.name == "WinGetMsg") msgs.push_back(c.line);
  std::vector<std::string> want = {
      "WinDefWindowProc 1 0 0 -> 0",      // WM_CREATE, sent during creation
      "WinGetMsg 0 0 -> 1 QMSG{35,0,0}",  // the first paint (WM_SIZE was sent)
      "WinDispatchMsg QMSG{35,0,0} -> 0",
      "WinGetMsg 0 0 -> 1 QMSG{41,0,0}",   // the offscreen driver closes the window
      "WinDispatchMsg QMSG{41,0,0} -> 0",  // calls are listed as they start
      "WinDefWindowProc 41 0 0 -> 0",
      "WinGetMsg 0 0 -> 0 QMSG{42,0,0}",  // WM_QUIT ends the loop
      "WinDefWindowProc 2 0 0 -> 0",      // WM_DESTROY
  };
  EXPECT_EQ(msgs, want);
}

TEST(Program, APaintFollowsEverySizeEvenOneOfNoArea) {
  auto r = testing_support::render("tlheights", "0x0,300x0,10x10");
  EXPECT_EQ(r.exit_code, 0) << r.error;
  EXPECT_EQ(r.calls("WinBeginPaint").size(), 3u);
  EXPECT_EQ(r.calls("GpiCreateLogFont").size(), 3u);
}

TEST(Program, WithoutADisplayOrOutputSaysSoAndFails) {
  auto r = testing_support::render("tlheights", "320x200", 96, {{"TYPELAB_OUTPUT", ""}, {"DISPLAY", ":9876"}});
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.error.find(":9876"), std::string::npos) << r.error;
  EXPECT_NE(r.error.find("TYPELAB_OUTPUT"), std::string::npos) << r.error;
}

TEST(Program, RefusesBadSettings) {
  for (auto env : std::vector<testing_support::Env>{{{"TYPELAB_SIZE", "800by600"}},
                                                    {{"TYPELAB_SIZE", "800x600,"}},
                                                    {{"TYPELAB_DPI", "-3"}},
                                                    {{"TYPELAB_OUTPUT", "/tmp/picture.jpg"}},
                                                    {{"TYPELAB_SIZE", "800x600,800x0"}},
                                                    {{"TYPELAB_SIZE", "4294968096x600"}},
                                                    {{"TYPELAB_SIZE", " 800x600"}},
                                                    {{"TYPELAB_SIZE", "800x+600"}},
                                                    {{"TYPELAB_SIZE", "40000x600"}},
                                                    {{"TYPELAB_DPI", " 96"}},
                                                    {{"TYPELAB_DPI", "+96"}},
                                                    {{"TYPELAB_ANNOTATE", "yes"}},
                                                    {{"TYPELAB_ANNOTATE", "01"}},
                                                    {{"TYPELAB_FONT_CACHE", "no"}},
                                                    {{"TYPELAB_FONT_CACHE", "00"}},
                                                    {{"TYPELAB_TRACE", "/nonexistent/t.txt"}}}) {
    auto r = testing_support::render("tlheights", "320x200", 96, env);
    const auto& [name, value] = *env.begin();
    EXPECT_EQ(r.exit_code, 1) << name << "=" << *value;
    EXPECT_NE(r.error.find(name), std::string::npos) << r.error;
    EXPECT_TRUE(r.calls("WinCreateStdWindow").empty())
        << name << "=" << *value << " was checked after a window was made";
  }
}

// A switch's message names both of its values.
TEST(Program, NamesTheValuesOfASwitch) {
  for (const char* name : {"TYPELAB_ANNOTATE", "TYPELAB_FONT_CACHE"}) {
    auto r = testing_support::render("tlheights", "320x200", 96, {{name, "on"}});
    EXPECT_EQ(r.exit_code, 1) << name;
    EXPECT_EQ(r.error.substr(0, r.error.find('(')), std::string("tlheights: ") + name + " must be 0 ") << r.error;
    EXPECT_NE(r.error.find(") or 1 ("), std::string::npos) << r.error;
    EXPECT_NE(r.error.find("got 'on'"), std::string::npos) << r.error;
  }
}

// A value past a limit is told the limit, not only the form.
TEST(Program, NamesTheLimitsOfASetting) {
  struct Case {
    const char* name;
    const char* value;
    const char* limit;
  };
  for (const Case& c : {Case{"TYPELAB_DPI", "10001", "10000"}, Case{"TYPELAB_SIZE", "32768x600", "32767"}}) {
    auto r = testing_support::render("tlheights", "320x200", 96, {{c.name, c.value}});
    EXPECT_EQ(r.exit_code, 1) << c.name << "=" << c.value;
    EXPECT_NE(r.error.find(c.limit), std::string::npos) << r.error;
  }
}

// A value is echoed on one line, quoted and escaped: a newline or an escape
// sequence in it reaches neither the message's layout nor the terminal.
TEST(Program, QuotesABadValueOnOneLine) {
  struct Case {
    const char* name;
    const char* value;
    const char* shown;
  };
  for (const Case& c :
       {Case{"TYPELAB_DPI", "9\n6", "got '9\\n6'"}, Case{"TYPELAB_ANNOTATE", "\x1b[31mred\t", "got '\\x1b[31mred\\t'"},
        Case{"TYPELAB_OUTPUT", "it's\\x.jpg", "got 'it\\'s\\\\x.jpg'"},
        Case{"TYPELAB_FONT_CACHE", "\xc3\xa9\xc2\x9b\xff", "got '\xc3\xa9\\xc2\\x9b\\xff'"}}) {
    auto r = testing_support::render("tlheights", "320x200", 96, {{c.name, c.value}});
    EXPECT_EQ(r.exit_code, 1) << c.name;
    EXPECT_EQ(r.error.find('\n'), r.error.size() - 1) << r.error;
    EXPECT_EQ(r.error.find('\x1b'), std::string::npos) << r.error;
    EXPECT_NE(r.error.find(c.shown), std::string::npos) << r.error;
  }
}

// Every setting is checked before any file is made, the sizes among them,
// and in the order of the table: a size of no area to write is reported
// before a bad resolution, and leaves no trace file behind.
TEST(Program, ChecksEverySettingBeforeMakingTheTrace) {
  testing_support::TempDir dir;
  const std::string trace = dir.file("t.txt");
  for (const char* size : {"800x0", "320x200,0x10"}) {
    auto r = testing_support::render("tlheights", size, 96, {{"TYPELAB_TRACE", trace}, {"TYPELAB_DPI", "x"}});
    EXPECT_EQ(r.exit_code, 1) << size;
    EXPECT_NE(r.error.find("TYPELAB_SIZE"), std::string::npos) << r.error;
    EXPECT_EQ(r.error.find("TYPELAB_DPI"), std::string::npos) << r.error;
    EXPECT_NE(access(trace.c_str(), F_OK), 0) << size << " made the trace file";
  }
}

}  // namespace
