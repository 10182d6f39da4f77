// A trace made in a window replays off-screen to what the window showed:
// each program runs on the X server, is resized twice, has part of its
// window covered by another window and uncovered again (a paint of that
// part alone), and is closed; its trace then replays with --strict to the
// very pixels the window showed last.
//
// gtest and the platform's headers before Xlib: Xlib's None and Bool
// macros break them.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/temp_dir.h"
#include "support/trace.h"

#include <X11/Xlib.h>
#include <cairo.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "support/programs.h"
#include "support/window.h"

namespace {

using testing_support::Child;
using testing_support::environment;
using testing_support::paints;
using testing_support::wait_for_paint;
using testing_support::wait_until;
using x_owners::SurfacePtr;

using testing_support::programs;

class WindowTrace : public testing_support::WindowTest, public testing::WithParamInterface<std::string> {};

TEST_P(WindowTrace, ReplaysToWhatTheWindowShowedAfterResizesAndAnExposure) {
  const std::string name = GetParam();
  Display* d = display();
  const std::string trace = tmp().file("trace.txt");
  Child child(name, environment({{"TYPELAB_TRACE", trace}, {"TYPELAB_OUTPUT", {}}, {"TYPELAB_SIZE", {}}}),
              tmp().file("window-output.txt"));
  ASSERT_TRUE(child.started()) << child.start_error();
  Window win;
  ASSERT_TRUE(testing_support::find_window(d, child, name, &win));
  ASSERT_TRUE(wait_for_paint(child, trace, 0, "after the window appeared"));

  int width = 0, height = 0;
  for (const auto& size : {std::pair{560, 420}, std::pair{430, 330}}) {
    // Plain names, not bindings, for the lambda below to capture.
    const int w = size.first, h = size.second;
    const size_t before = paints(trace);
    XResizeWindow(d, win, unsigned(w), unsigned(h));
    XSync(d, False);
    ASSERT_TRUE(wait_until([&] { return testing_support::has_size(d, win, w, h); })) << "not resized to " << w;
    ASSERT_TRUE(wait_for_paint(child, trace, before, "after a resize"));
    width = w;
    height = h;
  }

  // Another window over part of it, then gone: the server asks for that
  // part alone to be painted again.
  {
    int x = 0, y = 0;
    Window child_of_root;
    XTranslateCoordinates(d, win, DefaultRootWindow(d), 0, 0, &x, &y, &child_of_root);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = BlackPixel(d, DefaultScreen(d));
    const Window cover = XCreateWindow(d, DefaultRootWindow(d), x + 40, y + 30, 120, 90, 0, CopyFromParent, InputOutput,
                                       CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapRaised(d, cover);
    XSync(d, False);
    const size_t before = paints(trace);
    XDestroyWindow(d, cover);
    XSync(d, False);
    ASSERT_TRUE(wait_for_paint(child, trace, before, "after the cover went"));
  }
  SurfacePtr shown = testing_support::grab(d, win, width, height);
  ASSERT_TRUE(shown) << "cannot read the window's pixels";
  testing_support::close_like_window_manager(d, win);
  int status = 0;
  ASSERT_TRUE(testing_support::wait_exit(child, name, &status));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << testing_support::describe_status(status);

  // A paint of part of the client says which part, and that the server
  // asked for it.
  EXPECT_NE(testing_support::read_file(trace).find(" rgn=("), std::string::npos);
  EXPECT_NE(testing_support::read_file(trace).find(" exposed"), std::string::npos);

  const std::string png = tmp().file("replay.png");
  Child replay(TYPELAB_REPLAY, environment({{"TYPELAB_TRACE", {}}, {"DISPLAY", {}}}), tmp().file("replay-output.txt"),
               Child::Streams::StdoutAndStderr, {trace, "--strict", "--output", png});
  ASSERT_TRUE(replay.started()) << replay.start_error();
  const auto ended = replay.wait(std::chrono::minutes(1));
  ASSERT_TRUE(ended);
  ASSERT_TRUE(WIFEXITED(*ended) && WEXITSTATUS(*ended) == 0) << replay.output();
  EXPECT_EQ(replay.output(), "");
  SurfacePtr replayed(cairo_image_surface_create_from_png(png.c_str()));
  ASSERT_EQ(cairo_surface_status(replayed.get()), CAIRO_STATUS_SUCCESS) << "cannot read " << png;
  EXPECT_TRUE(testing_support::same_pixels(shown.get(), replayed.get(), "typelab-replay-" + name));
}

INSTANTIATE_TEST_SUITE_P(Programs, WindowTrace, testing::ValuesIn(programs()),
                         [](const testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace
