/*
 * Drives and checks a program's real window over Xlib, while the program itself runs as a Child.
 * Waiting is done by polling: the trace file shows paints, the window tree is searched for a name,
 * and a failed wait reports the child's output. A test opens the display first, which also
 * installs the error handler the later requests rely on, then finds the window, acts on it and
 * waits for the paint that follows. grab() brings the window's pixels into the RGB24 layout that
 * same_pixels() compares with an off-screen image.
 */
#include "support/window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

#include "support/temp_dir.h"

namespace testing_support {

using Clock = std::chrono::steady_clock;
using x_owners::DisplayPtr;
using x_owners::ImagePtr;
using x_owners::SurfacePtr;
using x_owners::XPtr;

std::string describe_output(const Child& child) {
  const std::string out = child.output();
  return out.empty() ? std::string(" (no output)") : "; its output:\n" + out;
}

testing::AssertionResult wait_exit(Child& child, const std::string& program, int* status) {
  // On a failure *status is left untouched.
  if (std::optional<int> ended = child.wait(kWindowTimeout)) {
    *status = *ended;
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << program << " did not exit within " << kWindowTimeout.count() << " s"
                                     << describe_output(child);
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

size_t count_lines(const std::string& text, const std::string& prefix) {
  size_t n = 0;
  std::istringstream in(text);
  // A line shorter than the prefix does not match, and an empty prefix counts every line.
  for (std::string line; std::getline(in, line);)
    if (line.compare(0, prefix.size(), prefix) == 0) ++n;
  return n;
}

size_t paints(const std::string& trace) { return count_lines(read_file(trace), "WinEndPaint"); }

// `after` is the number of paints seen before the action under test, so take paints() first and
// act afterwards; a count taken later may already include the paint waited for.
testing::AssertionResult wait_for_paint(Child& child, const std::string& trace, size_t after, const char* what) {
  std::string last = read_file(trace);
  auto since = Clock::now();
  const bool ok = wait_until([&] {
    std::string now = read_file(trace);
    // Any change to the trace, not just a paint, starts the quiet time again. With `after` at 1, a
    // second paint and a last change at 2.0 s, the wait succeeds at the first poll from 2.3 s on.
    if (now != last) {
      last = std::move(now);
      since = Clock::now();
      return false;
    }
    return count_lines(last, "WinEndPaint") > after && Clock::now() - since >= kQuiet;
  });
  if (ok) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no paint " << what << " within " << kWindowTimeout.count() << " s ("
                                     << count_lines(last, "WinEndPaint") << " WinEndPaint lines in the trace, "
                                     << (child.running() ? "program still running" : "program has ended") << ")"
                                     << describe_output(child);
}

// Windows come and go while the tests look at the tree; a request on a window
// that is already gone must not end the test program.
static int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The display in DISPLAY. An X server resets when its last client leaves and
// refuses connections meanwhile, so a test that starts just after another
// ended tries again for a while. While this connection stays open the server
// does not reset, and the programs started under it connect at once.
DisplayPtr open_display() {
  // Xlib's default handler ends the process on a protocol error. The handler is set for the whole
  // process, not for one display.
  XSetErrorHandler(ignore_x_error);
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return nullptr;
  DisplayPtr d;
  // The result of the wait is not needed: after a timeout `d` is still null, and that is what the
  // caller gets.
  wait_until([&] {
    d.reset(XOpenDisplay(name));
    return d != nullptr;
  });
  return d;
}

static std::optional<long> window_pid(Display* d, Window w) {
  Atom type;
  int format;
  unsigned long n, after;
  unsigned char* data = nullptr;
  // A window without the property still gives Success, with a type of None and no items, so the
  // type, format and count are checked below before the data is used.
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format, &n,
                         &after, &data) != Success)
    return std::nullopt;
  // Takes ownership before the checks, so the data is freed on every return below.
  XPtr<unsigned char> owned(data);
  if (type != XA_CARDINAL || format != 32 || n != 1) return std::nullopt;
  // Xlib hands over 32-bit property items as an array of long, even where long has 64 bits.
  return *reinterpret_cast<long*>(data);
}

// A window below `w` whose WM_NAME is `name` and which does not belong to
// another process.
static Window find_named(Display* d, Window w, const std::string& name, pid_t pid) {
  // The window itself is tested before its children, depth first. A window of the right name that
  // belongs to another process is passed over, but the windows below it are still searched.
  char* fetched = nullptr;
  if (XFetchName(d, w, &fetched) && fetched) {
    XPtr<char> owned(fetched);
    if (name == fetched) {
      auto owner = window_pid(d, w);
      // A window that does not tell its process id is accepted on its name alone.
      if (!owner || *owner == pid) return w;
    }
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  // The query fails when the window has gone in the meantime; that branch then counts as holding
  // no match.
  if (!XQueryTree(d, w, &root, &parent, &children, &n)) return 0;
  XPtr<Window> owned(children);
  for (unsigned i = 0; i < n; ++i)
    if (Window found = find_named(d, children[i], name, pid)) return found;
  return 0;
}

testing::AssertionResult find_window(Display* d, Child& child, const std::string& name, Window* found) {
  *found = 0;
  // The poll also ends when the child does, so a program that dies early fails the test at once
  // and not after the full timeout. This is why *found is tested again after the wait.
  if (wait_until([&] {
        *found = find_named(d, DefaultRootWindow(d), name, child.pid());
        return *found != 0 || !child.running();
      }) &&
      *found)
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no window named \"" << name << "\" within " << kWindowTimeout.count() << " s ("
                                     << (child.running() ? "program still running" : "program has ended") << ")"
                                     << describe_output(child);
}

bool has_size(Display* d, Window w, int width, int height) {
  Window root;
  int x, y;
  unsigned cw, ch, border, depth;
  // A window that is gone gives false, as a wrong size does. The width and height do not include
  // the border.
  return XGetGeometry(d, w, &root, &x, &y, &cw, &ch, &border, &depth) && int(cw) == width && int(ch) == height;
}

void close_like_window_manager(Display* d, Window w) {
  XEvent ev{};
  ev.xclient.type = ClientMessage;
  ev.xclient.window = w;
  ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  ev.xclient.format = 32;
  // The protocol asked for goes in the first data item and the time in the second; the program
  // gets a request it can act on, and its connection is not cut.
  ev.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
  ev.xclient.data.l[1] = CurrentTime;
  // An empty event mask sends the event to the client that created the window.
  XSendEvent(d, w, False, NoEventMask, &ev);
  // XSendEvent only queues the request; without the flush it could stay in the buffer while the
  // test waits for the program to react.
  XFlush(d);
}

static int mask_shift(unsigned long mask) {
  int s = 0;
  // 0xFF0000 gives 16. The test for zero comes first because a mask without bits would keep the
  // loop going for ever.
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}

SurfacePtr grab(Display* d, Window w, int width, int height) {
  ImagePtr image(XGetImage(d, w, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap));
  // The server refuses the image when, for example, the window is not viewable or the area reaches
  // outside it; the caller then gets a null surface.
  if (!image) return nullptr;
  SurfacePtr s(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  unsigned char* data = cairo_image_surface_get_data(s.get());
  const int stride = cairo_image_surface_get_stride(s.get());
  const int rs = mask_shift(image->red_mask), gs = mask_shift(image->green_mask), bs = mask_shift(image->blue_mask);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const unsigned long p = XGetPixel(image.get(), x, y);
      // The channels are placed by the image's own masks, since their order depends on the visual:
      // with a red mask of 0xFF0000 the pixel 0x123456 has a red of 0x12.
      const uint32_t r = (p & image->red_mask) >> rs, g = (p & image->green_mask) >> gs,
                     b = (p & image->blue_mask) >> bs;
      // The stride counts bytes and may be larger than four times the width, so the row is found
      // on the byte pointer before the cast.
      reinterpret_cast<uint32_t*>(data + ptrdiff_t(y) * stride)[x] = (r << 16) | (g << 8) | b;
    }
  // cairo has to be told that the pixels were written behind its back.
  cairo_surface_mark_dirty(s.get());
  return s;
}

static uint32_t rgb(cairo_surface_t* s, int x, int y) {
  const unsigned char* row = cairo_image_surface_get_data(s) + ptrdiff_t(y) * cairo_image_surface_get_stride(s);
  // The top byte of an RGB24 pixel is unused and may hold anything, so it is masked off before
  // comparing.
  return reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
}

static std::string hex(uint32_t v) {
  // Six digits and the terminating null fit, as the values passed come from rgb() and are at most
  // FFFFFF.
  char b[8];
  (void)std::snprintf(b, sizeof b, "%06X", v);
  return b;
}

testing::AssertionResult same_pixels(cairo_surface_t* window, cairo_surface_t* offscreen, const std::string& stem) {
  const int w = cairo_image_surface_get_width(window), h = cairo_image_surface_get_height(window);
  // The loops below use one width and height for both images, so a difference in size has to end
  // the comparison here.
  if (cairo_image_surface_get_width(offscreen) != w || cairo_image_surface_get_height(offscreen) != h)
    return testing::AssertionFailure() << "offscreen image is " << cairo_image_surface_get_width(offscreen) << "x"
                                       << cairo_image_surface_get_height(offscreen) << ", window " << w << "x" << h;
  // Drawing still pending in cairo must reach the memory that rgb() reads directly.
  cairo_surface_flush(window);
  cairo_surface_flush(offscreen);
  long differ = 0;
  int fx = -1, fy = -1;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (rgb(window, x, y) != rgb(offscreen, x, y) && differ++ == 0) {
        // The counter goes up for each differing pixel, but its old value is 0 just once, so this
        // keeps the first one in row order.
        fx = x;
        fy = y;
      }
  if (differ == 0) return testing::AssertionSuccess();
  // The names depend on `stem` alone, so a later failure with the same stem overwrites these
  // images.
  const std::string shown = "/tmp/" + stem + "-window.png", painted = "/tmp/" + stem + "-offscreen.png";
  cairo_surface_write_to_png(window, shown.c_str());
  cairo_surface_write_to_png(offscreen, painted.c_str());
  return testing::AssertionFailure() << differ << " of " << long(w) * h << " pixels differ; the first at (" << fx << ","
                                     << fy << "): window " << hex(rgb(window, fx, fy)) << ", offscreen "
                                     << hex(rgb(offscreen, fx, fy)) << "; images in " << shown << " and " << painted;
}

}  // namespace testing_support
