// Real-window tests: each program runs on the X server named by DISPLAY, is
// resized, has its pixels read back and is closed the way a window manager's
// close button does it. The window must show exactly what the offscreen
// driver paints at the same size, and the program must exit with code 0.
// Then what happens around the window: no display, a window destroyed by
// another client, a server that dies, the first client size and TYPELAB_SIZE.
//
// gtest and the platform's headers before Xlib: Xlib's None and Bool
// macros break them.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/trace.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/programs.h"
#include "support/window.h"

namespace {

// The programs whose window is checked against their offscreen rendering:
// every program the build makes.
using testing_support::programs;

// The program used for the checks that do not depend on what is painted.
constexpr const char* kAnyProgram = "tlheights";

constexpr int kWidth = 640, kHeight = 480;

namespace fs = std::filesystem;

using x_owners::DisplayPtr;
using x_owners::ImagePtr;
using x_owners::SurfacePtr;
using x_owners::XPtr;

using testing_support::Child;
using testing_support::close_like_window_manager;
using testing_support::count_lines;
using testing_support::describe_output;
using testing_support::describe_status;
using testing_support::environment;
using testing_support::find_window;
using testing_support::grab;
using testing_support::has_size;
using testing_support::lines_of;
using testing_support::paints;
using testing_support::read_file;
using testing_support::same_pixels;
using testing_support::TempDir;
using testing_support::wait_exit;
using testing_support::wait_for_paint;
using testing_support::wait_until;

using Clock = std::chrono::steady_clock;
constexpr auto kTimeout = testing_support::kWindowTimeout;

// --- The tests ---------------------------------------------------------------

class ProgramWindow : public testing_support::WindowTest, public testing::WithParamInterface<std::string> {};

TEST_P(ProgramWindow, ShowsTheOffscreenPixelsAfterResizeAndExitsZeroOnClose) {
  const std::string name = GetParam();
  const TempDir& tmp = this->tmp();
  Display* d = display();

  // Both runs at 96 dpi, whatever the server's Xft.dpi says.
  const std::string trace = tmp.file("trace.txt");
  Child child(
      name,
      environment({{"TYPELAB_TRACE", trace}, {"TYPELAB_DPI", "96"}, {"TYPELAB_OUTPUT", {}}, {"TYPELAB_SIZE", {}}}),
      tmp.file("window-output.txt"));
  ASSERT_TRUE(child.started()) << child.start_error();

  Window win;
  ASSERT_TRUE(find_window(d, child, name, &win));
  ASSERT_TRUE(wait_for_paint(child, trace, 0, "after the window appeared"));

  const size_t before = paints(trace);
  XResizeWindow(d, win, kWidth, kHeight);
  XSync(d, False);
  ASSERT_TRUE(wait_until([&] { return has_size(d, win, kWidth, kHeight); })) << "the window was not resized";
  ASSERT_TRUE(wait_for_paint(child, trace, before, "after the resize"));
  SurfacePtr shown = grab(d, win, kWidth, kHeight);
  ASSERT_TRUE(shown) << "cannot read the window's pixels";

  close_like_window_manager(d, win);
  int status = 0;
  ASSERT_TRUE(wait_exit(child, name, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << name << " ended with " << describe_status(status) << " after WM_DELETE_WINDOW" << describe_output(child);

  const std::string png = tmp.file("offscreen.png");
  Child offscreen(name,
                  environment({{"TYPELAB_OUTPUT", png},
                               {"TYPELAB_SIZE", std::to_string(kWidth) + "x" + std::to_string(kHeight)},
                               {"TYPELAB_DPI", "96"},
                               {"TYPELAB_TRACE", {}},
                               {"DISPLAY", {}}}),
                  tmp.file("offscreen-output.txt"));
  ASSERT_TRUE(offscreen.started()) << offscreen.start_error();
  ASSERT_TRUE(wait_exit(offscreen, name, &status));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
      << "offscreen " << name << " ended with " << describe_status(status) << describe_output(offscreen);
  SurfacePtr painted(cairo_image_surface_create_from_png(png.c_str()));
  ASSERT_EQ(cairo_surface_status(painted.get()), CAIRO_STATUS_SUCCESS) << "cannot read " << png;

  EXPECT_TRUE(same_pixels(shown.get(), painted.get(), "typelab-" + name));
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramWindow, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

// A display number on which no X server answers.
std::optional<std::string> absent_display() {
  for (int n = 97; n < 200; ++n) {
    const std::string name = ":" + std::to_string(n);
    if (fs::exists("/tmp/.X11-unix/X" + std::to_string(n))) continue;
    if (DisplayPtr probe{XOpenDisplay(name.c_str())}) continue;
    return name;
  }
  return std::nullopt;
}

TEST(ProgramWithoutDisplay, ExitsNonZeroWithOneLineNamingTheDisplay) {
  TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  const auto display = absent_display();
  ASSERT_TRUE(display) << "every display number from :97 to :199 answers";
  Child child(kAnyProgram, environment({{"DISPLAY", *display}, {"TYPELAB_OUTPUT", {}}, {"TYPELAB_TRACE", {}}}),
              tmp.file("output.txt"));
  ASSERT_TRUE(child.started()) << child.start_error();
  int status = 0;
  ASSERT_TRUE(wait_exit(child, kAnyProgram, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "ended with " << describe_status(status);
  const std::string out = child.output();
  EXPECT_EQ(count_lines(out, ""), 1u) << "output:\n" << out;
  EXPECT_EQ(out.back(), '\n');
  EXPECT_NE(out.find("\"" + *display + "\""), std::string::npos) << "output:\n" << out;
}

// Sets the root window's RESOURCE_MANAGER (the resources xrdb loads) and puts
// back what was there before.
class ServerResources {
 public:
  explicit ServerResources(Display* d) : d_(d), atom_(XInternAtom(d, "RESOURCE_MANAGER", False)) {
    Atom type;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, DefaultRootWindow(d), atom_, 0, 1 << 20, False, XA_STRING, &type, &format, &n, &after,
                           &data) == Success &&
        data && type == XA_STRING)
      saved_ = std::string(reinterpret_cast<char*>(data), n);
    XFree(data);
  }
  ~ServerResources() { set(saved_); }
  ServerResources(const ServerResources&) = delete;
  ServerResources& operator=(const ServerResources&) = delete;

  void set(const std::optional<std::string>& text) {
    if (text)
      XChangeProperty(d_, DefaultRootWindow(d_), atom_, XA_STRING, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(text->data()), int(text->size()));
    else
      XDeleteProperty(d_, DefaultRootWindow(d_), atom_);
    XSync(d_, False);
  }

 private:
  Display* d_;
  Atom atom_;
  std::optional<std::string> saved_;
};

// The resolution in the trace's "DevQueryCaps <item> 1 -> 1 [<value>]" line.
std::optional<int> traced_caps(const testing_support::Trace& trace, int item) {
  for (const testing_support::Call& c : trace.calls("DevQueryCaps")) {
    if (c.args != std::vector<std::string>{std::to_string(item), "1"} || c.result != "1") continue;
    std::vector<long> values = testing_support::longs(c.written(0));
    if (!values.empty()) return int(values[0]);
  }
  return std::nullopt;
}

class ProgramFontResolution : public testing_support::WindowTest {};

TEST_F(ProgramFontResolution, IsTheDpiSettingElseXftDpiElse96) {
  struct Case {
    std::optional<std::string> resources;
    std::optional<std::string> typelab_dpi;
    int expected;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, 96},
      {"Xft.dpi:\t144\n", std::nullopt, 144},
      {"Xft.antialias:\t1\nXft.dpi:\t119.6\n", std::nullopt, 120},
      {"Xft.dpi:\tlarge\n", std::nullopt, 96},
      {"Xft.dpi:\t144\n", "72", 72},
  };
  Display* d = display();
  ServerResources resources(d);
  for (const Case& c : cases) {
    SCOPED_TRACE("resources \"" + c.resources.value_or("(none)") + "\", TYPELAB_DPI " +
                 c.typelab_dpi.value_or("unset"));
    resources.set(c.resources);
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    const std::string trace = tmp.file("trace.txt");
    Child child(kAnyProgram,
                environment({{"TYPELAB_TRACE", trace}, {"TYPELAB_DPI", c.typelab_dpi}, {"TYPELAB_OUTPUT", {}}}),
                tmp.file("output.txt"));
    ASSERT_TRUE(child.started()) << child.start_error();
    Window win;
    ASSERT_TRUE(find_window(d, child, kAnyProgram, &win));
    ASSERT_TRUE(wait_for_paint(child, trace, 0, "after the window appeared"));
    const testing_support::Trace text(lines_of(read_file(trace)));
    EXPECT_EQ(traced_caps(text, 37), c.expected) << "horizontal font resolution";
    EXPECT_EQ(traced_caps(text, 38), c.expected) << "vertical font resolution";
    close_like_window_manager(d, win);
    int status = 0;
    ASSERT_TRUE(wait_exit(child, kAnyProgram, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended with " << describe_status(status);
  }
}

}  // namespace

namespace {

class ProgramWindowDestroyedFromOutside : public testing_support::WindowTest {};

TEST_F(ProgramWindowDestroyedFromOutside, EndsTheProgramAsACloseWithOneLine) {
  const TempDir& tmp = this->tmp();
  Display* d = display();
  const std::string trace = tmp.file("trace.txt");
  Child child(kAnyProgram, environment({{"TYPELAB_TRACE", trace}, {"TYPELAB_OUTPUT", {}}, {"TYPELAB_SIZE", {}}}),
              tmp.file("output.txt"), Child::Streams::Stderr);
  ASSERT_TRUE(child.started()) << child.start_error();
  Window win;
  ASSERT_TRUE(find_window(d, child, kAnyProgram, &win));
  ASSERT_TRUE(wait_for_paint(child, trace, 0, "after the window appeared"));

  // What xdotool windowclose, or a dying window manager's cleanup, does.
  XDestroyWindow(d, win);
  XSync(d, False);
  int status = 0;
  ASSERT_TRUE(wait_exit(child, kAnyProgram, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended with " << describe_status(status);
  const std::string out = child.output();
  EXPECT_EQ(count_lines(out, ""), 1u) << "stderr:\n" << out;
  EXPECT_NE(out.find("destroyed"), std::string::npos) << "stderr:\n" << out;
}

// Windows destroyed from outside at random moments: before the program has
// mapped its window, while it paints and presents, and once it is idle.
// Requests already on their way when the window went fail at the server,
// and the errors may come back while the program is letting go of the
// display; every time the program says one line and ends with code 0.
// Several programs run at once, and every new top-level window is destroyed
// a random time after the server announces it.
TEST_F(ProgramWindowDestroyedFromOutside, AtAnyMomentOneLineAndExitZero) {
  constexpr int kRuns = 520, kAtOnce = 8;
  Display* d = display();
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);
  const std::vector<std::string> names = programs();
  const TempDir& tmp = this->tmp();
  std::mt19937 random(20);  // NOLINT(cert-msc32-c,cert-msc51-cpp): the same runs every time
  std::uniform_int_distribution<int> delay_ms(0, 60);
  struct Run {
    std::unique_ptr<Child> child;
    std::string name;
    Clock::time_point started;
  };
  std::vector<Run> running;
  std::multimap<Clock::time_point, Window> doomed;  // windows by when to destroy them
  int started = 0, finished = 0;
  std::vector<std::string> failures;
  while (finished < kRuns && failures.size() < 10) {
    while (int(running.size()) < kAtOnce && started < kRuns) {
      const std::string& name = names[size_t(started) % names.size()];
      const std::string out = tmp.file("stderr-" + std::to_string(started) + ".txt");
      auto child = std::make_unique<Child>(
          name, environment({{"TYPELAB_TRACE", {}}, {"TYPELAB_OUTPUT", {}}, {"TYPELAB_SIZE", {}}}), out,
          Child::Streams::Stderr);
      ASSERT_TRUE(child->started()) << child->start_error();
      running.push_back({std::move(child), name, Clock::now()});
      ++started;
    }
    while (XPending(d)) {
      XEvent ev;
      XNextEvent(d, &ev);
      if (ev.type == CreateNotify && !ev.xcreatewindow.override_redirect)
        doomed.emplace(Clock::now() + std::chrono::milliseconds(delay_ms(random)), ev.xcreatewindow.window);
    }
    for (auto it = doomed.begin(); it != doomed.end() && it->first <= Clock::now(); it = doomed.erase(it))
      XDestroyWindow(d, it->second);
    XFlush(d);
    for (auto it = running.begin(); it != running.end();) {
      Child& c = *it->child;
      if (c.running()) {
        if (Clock::now() - it->started > kTimeout) failures.push_back(it->name + " did not end" + describe_output(c));
        if (Clock::now() - it->started <= kTimeout) {
          ++it;
          continue;
        }
      } else {
        const int status = *c.wait(std::chrono::milliseconds(0));
        const std::string out = c.output();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || count_lines(out, "") != 1 ||
            out.find("destroyed") == std::string::npos)
          failures.push_back(it->name + " ended with " + describe_status(status) + describe_output(c));
      }
      ++finished;
      it = running.erase(it);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  XSelectInput(d, DefaultRootWindow(d), NoEventMask);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  EXPECT_EQ(finished, kRuns);
}

// An Xvfb of the test's own on a free display, for tests that change the
// server or kill it. Gone with the object.
class PrivateXServer {
 public:
  explicit PrivateXServer(const std::string& screen = "1920x1200x24") {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    std::vector<std::string> args{"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // Xvfb writes its display number once it accepts connections.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (pid_ && poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~PrivateXServer() { kill(); }
  PrivateXServer(const PrivateXServer&) = delete;
  PrivateXServer& operator=(const PrivateXServer&) = delete;

  // ":N", or empty when the server did not start.
  const std::string& name() const { return name_; }
  // Ends the server, which drops every connection and cleans up its socket.
  void kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

TEST(ProgramXServerDies, OneLineNamingTheDisplayAndExitOne) {
  TempDir tmp;
  ASSERT_TRUE(tmp.ok());
  PrivateXServer server;
  ASSERT_FALSE(server.name().empty()) << "cannot start a private Xvfb";
  // The test holds no connection of its own: the trace tells when the
  // program is up.
  const std::string trace = tmp.file("trace.txt");
  Child child(
      kAnyProgram,
      environment({{"DISPLAY", server.name()}, {"TYPELAB_TRACE", trace}, {"TYPELAB_OUTPUT", {}}, {"TYPELAB_SIZE", {}}}),
      tmp.file("output.txt"), Child::Streams::Stderr);
  ASSERT_TRUE(child.started()) << child.start_error();
  ASSERT_TRUE(wait_for_paint(child, trace, 0, "after the window appeared"));
  server.kill();
  int status = 0;
  ASSERT_TRUE(wait_exit(child, kAnyProgram, &status));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "ended with " << describe_status(status);
  const std::string out = child.output();
  EXPECT_EQ(count_lines(out, ""), 1u) << "stderr:\n" << out;
  EXPECT_EQ(out.rfind(std::string(kAnyProgram) + ": ", 0), 0u) << "stderr:\n" << out;
  EXPECT_NE(out.find("\"" + server.name() + "\""), std::string::npos) << "stderr:\n" << out;
}

TEST(ProgramFirstClientSize, ScalesWithXftDpiUpToTheScreenAndFollowsTheSizeSetting) {
  struct Case {
    const char* screen;
    std::optional<std::string> resources;
    std::optional<std::string> typelab_size;
    int width, height;
  };
  const Case cases[] = {
      {"1920x1200x24", std::nullopt, std::nullopt, 800, 600},
      {"2560x1600x24", "Xft.dpi:\t192\n", std::nullopt, 1600, 1200},
      {"1024x768x24", "Xft.dpi:\t192\n", std::nullopt, 921, 691},  // 90% of the screen
      {"1920x1200x24", std::nullopt, "320x200", 320, 200},
      {"1920x1200x24", "Xft.dpi:\t192\n", "320x200,640x480", 320, 200},  // exact pels, the first of a list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + ", resources \"" + c.resources.value_or("(none)") + "\", TYPELAB_SIZE " +
                 c.typelab_size.value_or("unset"));
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    PrivateXServer server(c.screen);
    ASSERT_FALSE(server.name().empty()) << "cannot start a private Xvfb";
    // Held open while the program runs: the server forgets its resources
    // when its last client leaves.
    DisplayPtr dpy(XOpenDisplay(server.name().c_str()));
    ASSERT_TRUE(dpy) << "cannot open " << server.name();
    Display* d = dpy.get();
    ServerResources resources(d);
    resources.set(c.resources);
    Child child(kAnyProgram,
                environment({{"DISPLAY", server.name()},
                             {"TYPELAB_SIZE", c.typelab_size},
                             {"TYPELAB_DPI", {}},
                             {"TYPELAB_OUTPUT", {}}}),
                tmp.file("output.txt"));
    ASSERT_TRUE(child.started()) << child.start_error();
    Window win;
    ASSERT_TRUE(find_window(d, child, kAnyProgram, &win));
    EXPECT_TRUE(has_size(d, win, c.width, c.height)) << "expected " << c.width << "x" << c.height;
    close_like_window_manager(d, win);
    int status = 0;
    ASSERT_TRUE(wait_exit(child, kAnyProgram, &status));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "ended with " << describe_status(status);
  }
}

// The display is held open while the programs fail: the server does not
// reset under them.
class ProgramMalformedSizeSetting : public testing_support::WindowTest {};

TEST_F(ProgramMalformedSizeSetting, FailsInAWindowWithTheOffscreenMessage) {
  for (const char* size : {"800x", "320x200,", "big", "40000x300"}) {
    SCOPED_TRACE(std::string("TYPELAB_SIZE ") + size);
    TempDir tmp;
    ASSERT_TRUE(tmp.ok());
    std::string outputs[2];
    for (int offscreen = 0; offscreen < 2; ++offscreen) {
      Child child(
          kAnyProgram,
          environment({{"TYPELAB_SIZE", size},
                       {"TYPELAB_OUTPUT", offscreen ? std::optional<std::string>(tmp.file("x.png")) : std::nullopt},
                       {"TYPELAB_TRACE", {}}}),
          tmp.file("output.txt"));
      ASSERT_TRUE(child.started()) << child.start_error();
      int status = 0;
      ASSERT_TRUE(wait_exit(child, kAnyProgram, &status));
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "ended with " << describe_status(status);
      outputs[offscreen] = child.output();
    }
    EXPECT_EQ(count_lines(outputs[0], ""), 1u) << outputs[0];
    EXPECT_EQ(outputs[0], outputs[1]);
  }
}

}  // namespace
