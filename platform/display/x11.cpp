// The x11 display driver: one top-level X window per window of ours, events from
// the X server, and the back buffer shown with XPutImage.
//
// Choices made here:
// - Windows use a TrueColor visual of depth 24 whose pixels are laid out like
//   cairo's RGB24 (red 0xFF0000, green 0x00FF00, blue 0x0000FF), so a back
//   buffer goes to the server as it is, without conversion. A screen that has
//   no such visual is refused when the display is opened, with a message.
// - The first client size is TYPELAB_SIZE's when given, else 800x600 scaled by the
//   font resolution over 96 (so a program fits its text at any resolution as
//   it does at 96), shrunk to 90% of the screen where the screen is smaller.
//   A window manager may change it; the change arrives as a Size event.
// - Font resolution: TYPELAB_DPI when given, else the server's Xft.dpi resource,
//   rounded, else 96.
// - A window destroyed by another client (its DestroyNotify, or a BadWindow
//   or BadDrawable error naming it) is reported once on stderr and becomes a
//   Close event, so the program ends as after a close. Other X errors are
//   reported on stderr and the program goes on.
// - A lost connection (the server died or dropped us) ends the process
//   through the fatal path with one line naming the display; Xlib prints
//   nothing of its own, since its default handler is replaced.
// - Presenting goes in pieces (display/bands.h), so no request passes the
//   server's limit and no offset passes an int, at any window size.
#include "display/driver.h"

// Xlib defines Expose as a macro, so the event type gets a name of its own
// before the X headers come in.
namespace tl::display {
constexpr Event::Type kExposeEvent = Event::Type::Expose;
}

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "core/fatal.h"
#include "core/owner.h"
#include "display/bands.h"

namespace tl::display {
namespace {

using DisplayPtr = Owned<Display, XCloseDisplay>;
using DatabasePtr = Owned<std::remove_pointer_t<XrmDatabase>, XrmDestroyDatabase>;
using GcPtr = OwnedIn<std::remove_pointer_t<GC>, Display*, XFreeGC>;

// An X resource named by an XID (window, colormap), released through `Free`
// on the display that made it.
template <int (*Free)(Display*, XID)>
class Xid {
 public:
  Xid() = default;
  Xid(Display* dpy, XID id) : dpy_(dpy), id_(id) {}
  Xid(Xid&& o) noexcept : dpy_(o.dpy_), id_(std::exchange(o.id_, 0)) {}
  Xid& operator=(Xid&& o) noexcept {
    if (this != &o) {
      reset();
      dpy_ = o.dpy_;
      id_ = std::exchange(o.id_, 0);
    }
    return *this;
  }
  ~Xid() { reset(); }
  XID get() const { return id_; }
  // Forgets the resource without a request: it is gone, or so is the server.
  void release() { id_ = 0; }
  void reset() {
    if (id_) Free(dpy_, id_);
    id_ = 0;
  }

 private:
  Display* dpy_ = nullptr;
  XID id_ = 0;
};
using WindowOwner = Xid<XDestroyWindow>;
using ColormapOwner = Xid<XFreeColormap>;

constexpr int kFirstWidth = 800, kFirstHeight = 600;  // at 96 dpi

bool host_is_lsb_first() {
  const uint16_t one = 1;
  return *reinterpret_cast<const uint8_t*>(&one) == 1;
}

// Xft.dpi from the server's resource database, rounded; 0 when it is absent
// or not a positive number.
int server_xft_dpi(Display* dpy) {
  const char* resources = XResourceManagerString(dpy);
  if (!resources) return 0;
  XrmInitialize();
  DatabasePtr db(XrmGetStringDatabase(resources));
  if (!db) return 0;
  char* type = nullptr;
  XrmValue value{};
  if (!XrmGetResource(db.get(), "Xft.dpi", "Xft.Dpi", &type, &value) || !value.addr) return 0;
  char* end = nullptr;
  const double dpi = std::strtod(value.addr, &end);
  if (end == value.addr || !(dpi >= 1.0 && dpi < 10000.0)) return 0;
  return static_cast<int>(std::lround(dpi));
}

class X11Driver;

// Xlib's error handlers are process-wide functions with no context of their
// own: they reach the driver of the display in error through this.
X11Driver* live_driver = nullptr;
XErrorHandler previous_error_handler = nullptr;
XIOErrorHandler previous_io_error_handler = nullptr;

int on_x_error(Display* d, XErrorEvent* e);
int on_io_error(Display* d);

class X11Driver final : public Driver {
 public:
  X11Driver(DisplayPtr dpy, Visual* visual, int dpi, Size first)
      : dpy_(std::move(dpy)), raw_(dpy_.get()), visual_(visual), dpi_(dpi), first_(first) {
    Display* d = dpy_.get();
    wm_protocols_ = XInternAtom(d, "WM_PROTOCOLS", False);
    wm_delete_ = XInternAtom(d, "WM_DELETE_WINDOW", False);
    net_wm_name_ = XInternAtom(d, "_NET_WM_NAME", False);
    net_wm_pid_ = XInternAtom(d, "_NET_WM_PID", False);
    utf8_string_ = XInternAtom(d, "UTF8_STRING", False);
    const int screen = DefaultScreen(d);
    if (visual_ == DefaultVisual(d, screen)) {
      colormap_ = DefaultColormap(d, screen);
    } else {
      own_colormap_ = ColormapOwner(d, XCreateColormap(d, RootWindow(d, screen), visual_, AllocNone));
      colormap_ = own_colormap_.get();
    }
    // One GC for every window, made on a pixmap of the windows' depth, so
    // that it lives whatever happens to any window.
    const Pixmap scratch = XCreatePixmap(d, RootWindow(d, screen), 1, 1, 24);
    gc_ = GcPtr(XCreateGC(d, scratch, 0, nullptr), {d});
    XFreePixmap(d, scratch);
    long units = XExtendedMaxRequestSize(d);
    max_request_units_ = units > 0 ? units : XMaxRequestSize(d);
    previous_driver_ = std::exchange(live_driver, this);
    // Once per process: a second driver must not chain to the first's handler.
    if (XErrorHandler old = XSetErrorHandler(on_x_error); old != on_x_error) previous_error_handler = old;
    if (XIOErrorHandler old = XSetIOErrorHandler(on_io_error); old != on_io_error) previous_io_error_handler = old;
  }

  ~X11Driver() override {
    if (connection_lost_) {
      // No request can reach the server any more: forget what it held.
      // Xlib drops the requests of a connection it has marked broken, so
      // freeing a GC there only frees the client's copy of it.
      for (auto& [id, w] : windows_) w.window.release();
      own_colormap_.release();
      windows_.clear();
      gc_.reset();
      (void)dpy_.release();
    } else {
      windows_.clear();
      gc_.reset();
      own_colormap_.reset();
      // Errors for requests already on their way (a picture presented to a
      // window another client has just destroyed) come back now, while
      // this driver still answers for the display, not inside
      // XCloseDisplay, where Xlib's default handler would end the process.
      XSync(dpy_.get(), False);
    }
    // display() keeps naming the connection until XCloseDisplay returns, so
    // its own last sync reports to our handler too.
    dpy_.reset();
    live_driver = previous_driver_;
  }

  Display* display() const { return raw_; }

  // From the error handler: a window of ours that the server no longer has
  // becomes a Close event at the next look for events.
  void x_error(const XErrorEvent& e) {
    if (e.error_code == BadWindow || e.error_code == BadDrawable) {
      auto it = windows_.find(static_cast<uint32_t>(e.resourceid));
      if (it != windows_.end() && !it->second.gone) lost_.push_back(it->first);
      return;  // a window of ours destroyed from outside, or one already gone
    }
    char text[256] = "";
    XGetErrorText(dpy_.get(), e.error_code, text, sizeof text);
    char line[512];
    (void)std::snprintf(line, sizeof line, "X error on display \"%s\": %s (request %d.%d, resource 0x%lx)",
                        DisplayString(dpy_.get()), text, int(e.request_code), int(e.minor_code), e.resourceid);
    warn(line);
  }

  // From the I/O error handler, just before the process ends.
  void connection_lost() { connection_lost_ = true; }

  uint32_t create_window(const std::string& title, int* width, int* height) override {
    Display* d = dpy_.get();
    const int screen = DefaultScreen(d);
    const Size first = first_size(d, screen);
    const int w = first.w, h = first.h;

    XSetWindowAttributes attrs{};
    attrs.background_pixel = 0xFFFFFF;  // white until the first paint arrives
    attrs.border_pixel = 0;
    attrs.colormap = colormap_;
    attrs.event_mask = StructureNotifyMask | ExposureMask;
    WindowOwner win(d, XCreateWindow(d, RootWindow(d, screen), 0, 0, unsigned(w), unsigned(h), 0, 24, InputOutput,
                                     visual_, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &attrs));
    if (!win.get()) return 0;
    const ::Window xw = win.get();

    // WM_NAME, WM_ICON_NAME, WM_NORMAL_HINTS, WM_CLASS and WM_CLIENT_MACHINE
    // in one call. A size from TYPELAB_SIZE is the user's, which window managers
    // honour; the chosen one is the program's.
    std::string name = title;
    std::string res_class = "TypeLab";
    XSizeHints size_hints{};
    size_hints.flags = first_.w > 0 ? USSize : PSize;
    size_hints.width = w;
    size_hints.height = h;
    XTextProperty text{};
    char* list[] = {name.data()};
    if (XStringListToTextProperty(list, 1, &text)) {
      XClassHint class_hint{name.data(), res_class.data()};
      XSetWMProperties(d, xw, &text, &text, nullptr, 0, &size_hints, nullptr, &class_hint);
      XFree(text.value);
    }
    XChangeProperty(d, xw, net_wm_name_, utf8_string_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    const long pid = long(getpid());
    XChangeProperty(d, xw, net_wm_pid_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid),
                    1);
    Atom protocols[] = {wm_delete_};
    XSetWMProtocols(d, xw, protocols, 1);

    if (!gc_) return 0;
    XMapWindow(d, xw);
    XFlush(d);

    const auto id = static_cast<uint32_t>(xw);  // XIDs use 29 bits and are never 0
    windows_[id] = WindowState{std::move(win), title, w, h};
    *width = w;
    *height = h;
    return id;
  }

  void destroy_window(uint32_t id) override {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    if (it->second.gone) it->second.window.release();  // the server has none to destroy
    windows_.erase(it);
    XFlush(dpy_.get());
  }

  bool next_event(Event* ev, bool wait) override {
    Display* d = dpy_.get();
    for (;;) {
      // XPending reads what the server sent, errors included, so a window
      // lost to an error is seen even while no event comes.
      const int pending = XPending(d);
      if (take_lost(ev)) return true;
      if (pending > 0) {
        XEvent xe;
        XNextEvent(d, &xe);
        if (translate(xe, ev)) return true;
        continue;
      }
      if (!wait) return false;
      pollfd fd{ConnectionNumber(d), POLLIN, 0};
      poll(&fd, 1, -1);
    }
  }

  void present(uint32_t id, cairo_surface_t* back, const Rect& r) override {
    auto it = windows_.find(id);
    if (it == windows_.end() || it->second.gone || !back || cairo_surface_get_type(back) != CAIRO_SURFACE_TYPE_IMAGE)
      return;
    const cairo_format_t format = cairo_image_surface_get_format(back);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return;
    cairo_surface_flush(back);
    const int sw = cairo_image_surface_get_width(back);
    const int sh = cairo_image_surface_get_height(back);
    const size_t stride = size_t(cairo_image_surface_get_stride(back));
    unsigned char* pixels = cairo_image_surface_get_data(back);
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, sw), y1 = std::min(r.y + r.h, sh);
    if (!pixels || x0 >= x1 || y0 >= y1) return;

    Display* d = dpy_.get();
    for (const Rect& piece : put_image_pieces({x0, y0, x1 - x0, y1 - y0}, stride, max_request_units_)) {
      // An image header over the piece's own pixels in the surface.
      // XInitImage allocates nothing, so the header needs no release and the
      // pixels stay cairo's.
      XImage image{};
      image.width = piece.w;
      image.height = piece.h;
      image.format = ZPixmap;
      image.data = reinterpret_cast<char*>(pixels + pel_offset(piece.x, piece.y, stride));
      image.byte_order = host_is_lsb_first() ? LSBFirst : MSBFirst;
      image.bitmap_unit = 32;
      image.bitmap_bit_order = image.byte_order;
      image.bitmap_pad = 32;
      image.depth = 24;
      image.bytes_per_line = int(stride);
      image.bits_per_pixel = 32;
      image.red_mask = 0xFF0000;
      image.green_mask = 0x00FF00;
      image.blue_mask = 0x0000FF;
      if (!XInitImage(&image)) return;
      XPutImage(d, it->second.window.get(), gc_.get(), &image, 0, 0, piece.x, piece.y, unsigned(piece.w),
                unsigned(piece.h));
    }
    XFlush(d);
  }

  int font_dpi_x() const override { return dpi_; }
  int font_dpi_y() const override { return dpi_; }

  std::string describe() const override {
    Display* d = dpy_.get();
    const Size first = first_size(d, DefaultScreen(d));
    return std::string("x11 ") + DisplayString(d) + " size " + std::to_string(first.w) + "x" + std::to_string(first.h);
  }

 private:
  struct WindowState {
    WindowOwner window;
    std::string title;
    int width = 0, height = 0;  // the client size last reported
    bool gone = false;          // destroyed by another client
  };

  // TYPELAB_SIZE's size, else the scaled default, at most 90% of the screen.
  Size first_size(Display* d, int screen) const {
    if (first_.w > 0 && first_.h > 0) return first_;
    const double scale = dpi_ / 96.0;
    const int w = int(std::lround(kFirstWidth * scale)), h = int(std::lround(kFirstHeight * scale));
    return {std::max(1, std::min(w, DisplayWidth(d, screen) * 9 / 10)),
            std::max(1, std::min(h, DisplayHeight(d, screen) * 9 / 10))};
  }

  // A window of ours gone from the server, said once, as a Close event.
  void report_lost(uint32_t id, WindowState& w, Event* ev) {
    w.gone = true;
    warn("window \"" + w.title + "\" was destroyed by another client of X display \"" + DisplayString(dpy_.get()) +
         "\"; closing it");
    *ev = Event{};
    ev->type = Event::Type::Close;
    ev->window = id;
  }

  bool take_lost(Event* ev) {
    while (!lost_.empty()) {
      const uint32_t id = lost_.front();
      lost_.pop_front();
      auto it = windows_.find(id);
      if (it == windows_.end() || it->second.gone) continue;
      report_lost(id, it->second, ev);
      return true;
    }
    return false;
  }

  // Turns an X event into a driver event; false for events that mean nothing
  // to the window layer.
  bool translate(const XEvent& xe, Event* ev) {
    auto it = windows_.find(static_cast<uint32_t>(xe.xany.window));
    if (it == windows_.end() || it->second.gone) return false;
    WindowState& w = it->second;
    *ev = Event{};
    ev->window = it->first;
    switch (xe.type) {
      case ConfigureNotify: return size_changed(w, xe.xconfigure.width, xe.xconfigure.height, ev);
      case MapNotify: {
        // A window manager may have resized the window before mapping it.
        ::Window root;
        int x, y;
        unsigned width, height, border, depth;
        if (!XGetGeometry(dpy_.get(), w.window.get(), &root, &x, &y, &width, &height, &border, &depth)) return false;
        return size_changed(w, int(width), int(height), ev);
      }
      case Expose:
        ev->type = kExposeEvent;
        ev->rect = Rect{xe.xexpose.x, xe.xexpose.y, xe.xexpose.width, xe.xexpose.height};
        return true;
      case ClientMessage:
        if (xe.xclient.message_type != wm_protocols_ || xe.xclient.format != 32 ||
            Atom(xe.xclient.data.l[0]) != wm_delete_)
          return false;
        ev->type = Event::Type::Close;
        return true;
      case DestroyNotify:
        // Ours are taken out of the table before they are destroyed, so this
        // one went by another client's hand.
        if (xe.xdestroywindow.window != w.window.get()) return false;
        report_lost(it->first, w, ev);
        return true;
      default: return false;
    }
  }

  static bool size_changed(WindowState& w, int width, int height, Event* ev) {
    if (width == w.width && height == w.height) return false;
    w.width = width;
    w.height = height;
    ev->type = Event::Type::Size;
    ev->width = width;
    ev->height = height;
    return true;
  }

  // Declared first so that it is closed last, after every window and colormap.
  DisplayPtr dpy_;
  Display* raw_;  // the connection, also while XCloseDisplay runs
  Visual* visual_;
  int dpi_;
  Size first_;
  long max_request_units_ = 0;
  ColormapOwner own_colormap_;
  Colormap colormap_ = 0;
  GcPtr gc_;  // freed by the destructor, before the display closes
  Atom wm_protocols_ = 0, wm_delete_ = 0, net_wm_name_ = 0, net_wm_pid_ = 0, utf8_string_ = 0;
  std::map<uint32_t, WindowState> windows_;
  std::deque<uint32_t> lost_;  // windows named by BadWindow or BadDrawable errors
  bool connection_lost_ = false;
  X11Driver* previous_driver_ = nullptr;
};

int on_x_error(Display* d, XErrorEvent* e) {
  if (live_driver && live_driver->display() == d) {
    live_driver->x_error(*e);
    return 0;
  }
  return previous_error_handler ? previous_error_handler(d, e) : 0;
}

// Must not return: Xlib ends the process when it does.
int on_io_error(Display* d) {
  if (!live_driver || live_driver->display() != d) {
    if (previous_io_error_handler) previous_io_error_handler(d);
  } else {
    live_driver->connection_lost();
  }
  fatal(std::string("lost the connection to X display \"") + DisplayString(d) +
        "\": the X server has gone or closed it");
}

// A depth-24 TrueColor visual laid out as cairo's RGB24, the default one
// when it qualifies.
Visual* rgb24_visual(Display* d) {
  const int screen = DefaultScreen(d);
  auto fits = [](const Visual* v) {
    return v->c_class == TrueColor && v->red_mask == 0xFF0000 && v->green_mask == 0x00FF00 && v->blue_mask == 0x0000FF;
  };
  if (DefaultDepth(d, screen) == 24 && fits(DefaultVisual(d, screen))) return DefaultVisual(d, screen);
  XVisualInfo info{};
  if (XMatchVisualInfo(d, screen, 24, TrueColor, &info) && fits(info.visual)) return info.visual;
  return nullptr;
}

}  // namespace

std::unique_ptr<Driver> make_x11(const char* display_name, int dpi, std::string* error, Size first) {
  const std::string tried = XDisplayName(display_name);
  DisplayPtr dpy(XOpenDisplay(display_name));
  if (!dpy) {
    if (error) {
      if (tried.empty())
        *error =
            "cannot open an X display: DISPLAY is not set and TYPELAB_OUTPUT is not given; set DISPLAY to "
            "a running X server, or TYPELAB_OUTPUT=file.png to paint off-screen";
      else
        *error = "cannot open X display \"" + tried +
                 "\"; start an X server or set DISPLAY, or set TYPELAB_OUTPUT=file.png to paint off-screen";
    }
    return nullptr;
  }
  Visual* visual = rgb24_visual(dpy.get());
  if (!visual) {
    if (error)
      *error = "X display \"" + tried +
               "\" offers no 24-bit TrueColor visual; use a 24-bit screen, or set TYPELAB_OUTPUT=file.png to paint "
               "off-screen";
    return nullptr;
  }
  if (dpi <= 0) dpi = server_xft_dpi(dpy.get());
  if (dpi <= 0) dpi = 96;
  return std::make_unique<X11Driver>(std::move(dpy), visual, dpi, first);
}

}  // namespace tl::display
