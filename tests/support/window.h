// Helpers for the real-window tests: waiting on a program that runs in a
// window (its exit, its paints in the trace), finding and driving its window
// on the X server in DISPLAY as a window manager would, and reading back
// and comparing its pixels. Include after gtest and the platform's headers:
// Xlib's macros (None, Bool, Expose) clash with names there.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "support/process.h"
#include "support/temp_dir.h"

#include <X11/Xlib.h>
#include <cairo.h>

#include "support/x_owners.h"

namespace testing_support {

// How long any wait in a window test lasts before it fails.
constexpr auto kWindowTimeout = std::chrono::seconds(10);
// How long the trace must stay unchanged before the program counts as idle.
constexpr auto kQuiet = std::chrono::milliseconds(300);

// Polls `done` every 10 ms until it holds (true) or `timeout` passes (false).
template <typename F>
bool wait_until(F done, std::chrono::steady_clock::duration timeout = kWindowTimeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// " (no output)", or "; its output:" and what the child printed.
std::string describe_output(const Child& child);
// Waits up to kWindowTimeout for the program to end; on success *status
// holds what waitpid reported.
testing::AssertionResult wait_exit(Child& child, const std::string& program, int* status);

std::vector<std::string> lines_of(const std::string& text);
// How many lines of `text` start with `prefix`.
size_t count_lines(const std::string& text, const std::string& prefix);
// How many paints the trace file shows (its WinEndPaint lines).
size_t paints(const std::string& trace);
// Waits until the trace holds more than `after` WinEndPaint lines and has
// then stayed unchanged for kQuiet: the program has painted and is idle.
testing::AssertionResult wait_for_paint(Child& child, const std::string& trace, size_t after, const char* what);

// The display in DISPLAY, or nullptr when none is set or none answers within
// kWindowTimeout. An X server resets when its last client leaves and refuses
// connections meanwhile, so this tries again for a while; while the
// connection stays open the server does not reset. X errors are ignored
// from then on: windows come and go while the tests look at the tree.
x_owners::DisplayPtr open_display();

// Waits for a window below the root named `name` that belongs to the child
// (or to no process it can tell), while the child runs.
testing::AssertionResult find_window(Display* d, Child& child, const std::string& name, Window* found);
bool has_size(Display* d, Window w, int width, int height);
// What a window manager does when the user presses the close button.
void close_like_window_manager(Display* d, Window w);
// The window's pixels at (0, 0, width, height) as an RGB24 surface.
x_owners::SurfacePtr grab(Display* d, Window w, int width, int height);

// Equal RGB everywhere (alpha ignored). On a difference both images are
// written to /tmp under `stem` for a look.
testing::AssertionResult same_pixels(cairo_surface_t* window, cairo_surface_t* offscreen, const std::string& stem);

// A test on the X server in DISPLAY: the display opened once before the
// test's body, and held open through it so the server does not reset, and
// a temporary directory of the test's own. Either failing fails the test
// before its body runs.
class WindowTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok()) << "cannot make a temporary directory";
    dpy_ = open_display();
    ASSERT_TRUE(dpy_) << "cannot open the X display in DISPLAY";
  }
  Display* display() const { return dpy_.get(); }
  const TempDir& tmp() const { return tmp_; }

 private:
  TempDir tmp_;
  x_owners::DisplayPtr dpy_;
};

}  // namespace testing_support
