// The x11 display driver on its own, against the X server named by DISPLAY:
// what a window manager reads from its windows, which pixels a present puts
// on the screen, and which X events become driver events.
#include <gtest/gtest.h>

#include "display/driver.h"

// Xlib defines Expose as a macro.
namespace {
// Bound here, before the X headers, while the enumerator's name is still an ordinary identifier.
// The tests below must use this constant, because after those headers the preprocessor would put a
// number in place of the name.
constexpr tl::display::Event::Type kExposeEvent = tl::display::Event::Type::Expose;
}

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/window.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using tl::display::Driver;
using tl::display::Event;
using tl::display::Rect;
using Clock = std::chrono::steady_clock;
// Limits each polling loop separately, so one test may wait this long more than once.
constexpr auto kTimeout = std::chrono::seconds(10);

using x_owners::DisplayPtr;
using x_owners::ImagePtr;
using x_owners::SurfacePtr;
using x_owners::XPtr;

// Each test has two connections to the same server: the driver's, which owns the window, and dpy_,
// through which the test looks at that window and acts on it as another client would.
class X11Driver : public testing::Test {
 protected:
  void SetUp() override {
    const char* name = std::getenv("DISPLAY");
    ASSERT_TRUE(name && *name) << "DISPLAY is not set";
    // The test's own connection first, so that the driver's is not refused
    // while the server resets after the previous test.
    dpy_ = testing_support::open_display();
    ASSERT_TRUE(dpy_) << "cannot open X display " << name;
    std::string error;
    driver_ = tl::display::make_x11(name, 0, &error);
    ASSERT_TRUE(driver_) << error;
    // Both sizes start at 0, so the checks below fail unless the driver has filled them in.
    id_ = driver_->create_window(kTitle, &width_, &height_);
    ASSERT_NE(id_, 0u);
    ASSERT_GT(width_, 0);
    ASSERT_GT(height_, 0);
  }

  // Driver events until one of `type` arrives (bounded); every event on the
  // way is appended to `seen`.
  bool events_until(Event::Type type, std::vector<Event>* seen) {
    // The event that matches is appended too, and later ones stay queued for the next call. When
    // nothing is pending the loop sleeps briefly, so a silent driver ends in false at the
    // deadline, with `seen` holding whatever did arrive.
    const auto deadline = Clock::now() + kTimeout;
    Event ev;
    while (Clock::now() < deadline) {
      if (!driver_->next_event(&ev, false)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      seen->push_back(ev);
      if (ev.type == type) return true;
    }
    return false;
  }

  // Window ids are valid across the whole server, so the driver's id names the same window on the
  // test's connection.
  Window xwindow() const { return Window(id_); }

  // Reads at most 1024 four-byte units, 4096 bytes, of the property. A property that does not
  // exist leaves data null and gives "(none)", which a failed comparison then prints.
  std::string string_property(const char* name, const char* type) {
    Atom actual;
    int format;
    unsigned long n, after;
    unsigned char* data = nullptr;
    Display* d = dpy_.get();
    if (XGetWindowProperty(d, xwindow(), XInternAtom(d, name, False), 0, 1024, False, XInternAtom(d, type, False),
                           &actual, &format, &n, &after, &data) != Success ||
        !data)
      return "(none)";
    XPtr<unsigned char> owned(data);
    return std::string(reinterpret_cast<char*>(data), n);
  }

  static constexpr const char* kTitle = "typelab-x11-driver-test";
  std::unique_ptr<Driver> driver_;
  DisplayPtr dpy_;
  uint32_t id_ = 0;
  int width_ = 0, height_ = 0;
};

TEST_F(X11Driver, WindowCarriesTitleClassAndCloseProtocolAtItsReportedSize) {
  Display* d = dpy_.get();
  std::vector<Event> seen;
  ASSERT_TRUE(events_until(kExposeEvent, &seen)) << "the window was never exposed";
  XWindowAttributes attrs;
  ASSERT_TRUE(XGetWindowAttributes(d, xwindow(), &attrs));
  EXPECT_EQ(attrs.map_state, IsViewable);
  EXPECT_EQ(attrs.width, width_);
  EXPECT_EQ(attrs.height, height_);
  EXPECT_EQ(attrs.depth, 24);

  EXPECT_EQ(string_property("WM_NAME", "STRING"), kTitle);
  EXPECT_EQ(string_property("_NET_WM_NAME", "UTF8_STRING"), kTitle);
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(d, xwindow(), &hint));
  // XGetClassHint allocates both strings, so both need an owner, although only the name is
  // compared.
  XPtr<char> res_name(hint.res_name), res_class(hint.res_class);
  EXPECT_STREQ(hint.res_name, kTitle);

  Atom* protocols = nullptr;
  int n = 0;
  ASSERT_TRUE(XGetWMProtocols(d, xwindow(), &protocols, &n));
  XPtr<Atom> owned(protocols);
  const Atom del = XInternAtom(d, "WM_DELETE_WINDOW", False);
  EXPECT_TRUE(std::find(protocols, protocols + n, del) != protocols + n) << "WM_PROTOCOLS lacks WM_DELETE_WINDOW";

  // The request travels on the driver's connection while the checks use the test's, and the server
  // sets no order between the two. The window may therefore still answer for a moment, hence the
  // polling.
  driver_->destroy_window(id_);
  EXPECT_TRUE([&] {
    const auto deadline = Clock::now() + kTimeout;
    while (Clock::now() < deadline) {
      if (!XGetWindowAttributes(d, xwindow(), &attrs)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }()) << "the X window outlived destroy_window";
}

// A back buffer smaller than the window, with rows longer than its width, and
// a rectangle reaching past its top-left corner: only the clipped rectangle
// reaches the screen, row by row at the surface's stride.
TEST_F(X11Driver, PresentCopiesTheClippedRectangleAtTheSurfaceStride) {
  Display* d = dpy_.get();
  std::vector<Event> seen;
  ASSERT_TRUE(events_until(kExposeEvent, &seen)) << "the window was never exposed";

  constexpr int w = 90, h = 70;
  // 90 pixels take 360 bytes, so each row is 400 bytes long. A copy that stepped by the width
  // alone would drift 10 pixels further with each row.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, w) + 40;
  std::vector<unsigned char> pixels(size_t(stride) * h);
  // The colour encodes the position: (10,20) gives 1E3C1E. Green stays below FF for all 70 rows,
  // so no pattern pixel can be mistaken for the white background.
  auto expected = [](int x, int y) {
    return uint32_t(((x * 3) & 0xFF) << 16 | ((y * 3) & 0xFF) << 8 | ((x + y) & 0xFF));
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(pixels.data() + ptrdiff_t(y) * stride)[x] = expected(x, y);
  SurfacePtr back(cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_RGB24, w, h, stride));
  ASSERT_EQ(cairo_surface_status(back.get()), CAIRO_STATUS_SUCCESS);

  // Source and window share coordinates: the pixel at (0,0) must be the buffer's own (0,0), not
  // one shifted by the 20 and 10 that were cut off.
  const Rect r{-20, -10, 80, 60};  // clipped to (0,0)-(60,50)
  driver_->present(id_, back.get(), r);
  driver_->present(id_, back.get(), Rect{w - 5, h - 5, 400, 400});  // clipped to the last 5x5 corner
  driver_->present(id_, back.get(), Rect{w + 10, 0, 50, 50});       // nothing left: no pixels

  // Reads 160x80, beyond the 90x70 buffer, so that the area the third present names, from x = 100,
  // is also checked to be white.
  const int gw = w + 70, gh = h + 10;
  ImagePtr image;
  auto at = [&](int x, int y) { return uint32_t(XGetPixel(image.get(), x, y) & 0xFFFFFF); };
  const auto deadline = Clock::now() + kTimeout;
  // The presents arrive on another connection, so the grab is repeated until the buffer's last
  // pixel shows. That pixel belongs to the second present, and requests of one connection run in
  // order, so the first is done by then. After a timeout the comparison below reports what is
  // missing.
  do {
    image.reset(XGetImage(d, xwindow(), 0, 0, gw, gh, AllPlanes, ZPixmap));
    ASSERT_TRUE(image);
  } while (at(w - 1, h - 1) != expected(w - 1, h - 1) && Clock::now() < deadline);

  long wrong = 0;
  std::string first;
  for (int y = 0; y < gh; ++y)
    for (int x = 0; x < gw; ++x) {
      const bool in_first = x < 60 && y < 50;
      const bool in_corner = x >= w - 5 && x < w && y >= h - 5 && y < h;
      const uint32_t want = in_first || in_corner ? expected(x, y) : 0xFFFFFF;  // else the white background
      // The count rises only on a mismatch, and only the first one is described.
      if (at(x, y) != want && wrong++ == 0) {
        char b[96];
        (void)std::snprintf(b, sizeof b, "(%d,%d): %06X, expected %06X", x, y, at(x, y), want);
        first = b;
      }
    }
  EXPECT_EQ(wrong, 0) << "first wrong pixel at " << first;
}

// A present larger than one request goes in bands: every band lands where
// it belongs.
TEST_F(X11Driver, PresentInSeveralBandsPutsEveryRowInPlace) {
  Display* d = dpy_.get();
  constexpr int w = 1500, h = 1000;  // 1.5 million pels, more than one request carries
  XResizeWindow(d, xwindow(), w, h);
  // Waits until the server has handled the resize request, which was sent on a different
  // connection from the present below.
  XSync(d, False);
  SurfacePtr back(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
  unsigned char* data = cairo_image_surface_get_data(back.get());
  const int stride = cairo_image_surface_get_stride(back.get());
  // Red follows the row and green the column, each modulo 256: (300,500) gives F42CD8. A band one
  // row out of place changes the red of its pixels.
  auto expected = [](int x, int y) { return uint32_t((y & 0xFF) << 16 | (x & 0xFF) << 8 | ((x ^ y) & 0xFF)); };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) reinterpret_cast<uint32_t*>(data + size_t(y) * stride)[x] = expected(x, y);
  // Cairo must be told that the pixels were written directly, not through its drawing calls.
  cairo_surface_mark_dirty(back.get());
  driver_->present(id_, back.get(), Rect{0, 0, w, h});

  ImagePtr image(XGetImage(d, xwindow(), 0, 0, w, h, AllPlanes, ZPixmap));
  ASSERT_TRUE(image);
  long wrong = 0;
  int first_y = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((XGetPixel(image.get(), x, y) & 0xFFFFFF) != expected(x, y) && wrong++ == 0) first_y = y;
  EXPECT_EQ(wrong, 0) << "first wrong pixel in row " << first_y;
}

TEST_F(X11Driver, ReportsEachNewSizeOnceExposuresAndTheCloseButton) {
  Display* d = dpy_.get();
  std::vector<Event> seen;
  ASSERT_TRUE(events_until(kExposeEvent, &seen)) << "the window was never exposed";
  // Drops the events of the window's creation, so the counts below cover only the requests that
  // follow.
  seen.clear();

  XResizeWindow(d, xwindow(), 640, 480);
  XMoveWindow(d, xwindow(), 30, 20);  // a move: same size, no Size event
  XResizeWindow(d, xwindow(), 641, 481);
  XResizeWindow(d, xwindow(), 641, 481);
  // The message a window manager sends when the close button is pressed. It goes last, so the
  // events of the resizes precede it and events_until collects them on the way.
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = xwindow();
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server delivers the event to the client that created the window,
  // here the driver.
  XSendEvent(d, xwindow(), False, NoEventMask, &ev);
  // The wait below reads the driver's connection, not this one, so without the flush the requests
  // could stay in Xlib's buffer.
  XFlush(d);

  ASSERT_TRUE(events_until(Event::Type::Close, &seen)) << "WM_DELETE_WINDOW did not become a Close event";
  std::vector<std::pair<int, int>> sizes;
  int exposes = 0;
  for (const Event& e : seen) {
    EXPECT_EQ(e.window, id_);
    if (e.type == Event::Type::Size) sizes.emplace_back(e.width, e.height);
    if (e.type == kExposeEvent) {
      ++exposes;
      // 641x481 is the largest size requested, so it also bounds exposures from the 640x480 step.
      EXPECT_TRUE(e.rect.x >= 0 && e.rect.y >= 0 && e.rect.w > 0 && e.rect.h > 0 && e.rect.x + e.rect.w <= 641 &&
                  e.rect.y + e.rect.h <= 481)
          << "expose (" << e.rect.x << "," << e.rect.y << ") " << e.rect.w << "x" << e.rect.h;
    }
  }
  // Four requests give two entries: neither the move nor the repeated 641x481 may add one.
  EXPECT_EQ(sizes, (std::vector<std::pair<int, int>>{{640, 480}, {641, 481}}));
  EXPECT_GT(exposes, 0) << "a resize exposes the window";
}

}  // namespace
