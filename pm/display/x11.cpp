// The x11 display driver: one top-level X window per pm window, events from
// the X server, and the back buffer shown with XPutImage.
//
// Choices made here:
// - Windows use a TrueColor visual of depth 24 whose pixels are laid out like
//   cairo's RGB24 (red 0xFF0000, green 0x00FF00, blue 0x0000FF), so a back
//   buffer goes to the server as it is, without conversion. A screen that has
//   no such visual is refused when the display is opened, with a message.
// - The first client size is 800x600, shrunk to 90% of the screen where the
//   screen is smaller; a window manager may change it, and the change arrives
//   as a Size event.
// - Font resolution: PM_DPI when given, else the server's Xft.dpi resource,
//   rounded, else 96.
#include "display/driver.h"

// Xlib defines Expose as a macro, so the event type gets a name of its own
// before the X headers come in.
namespace pm::display {
constexpr Event::Type kExposeEvent = Event::Type::Expose;
}

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "core/owner.h"

namespace pm::display {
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

constexpr int kFirstWidth = 800, kFirstHeight = 600;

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

class X11Driver final : public Driver {
 public:
  X11Driver(DisplayPtr dpy, Visual* visual, int dpi) : dpy_(std::move(dpy)), visual_(visual), dpi_(dpi) {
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
  }

  uint32_t create_window(const std::string& title, int* width, int* height) override {
    Display* d = dpy_.get();
    const int screen = DefaultScreen(d);
    int w = 0, h = 0;
    first_size(&w, &h);

    XSetWindowAttributes attrs{};
    attrs.background_pixel = 0xFFFFFF;  // white until the first paint arrives
    attrs.border_pixel = 0;
    attrs.colormap = colormap_;
    attrs.event_mask = StructureNotifyMask | ExposureMask;
    WindowOwner win(d, XCreateWindow(d, RootWindow(d, screen), 0, 0, unsigned(w), unsigned(h), 0, 24,
                                     InputOutput, visual_, CWBackPixel | CWBorderPixel | CWColormap | CWEventMask,
                                     &attrs));
    if (!win.get()) return 0;
    const ::Window xw = win.get();

    // WM_NAME, WM_ICON_NAME, WM_CLASS and WM_CLIENT_MACHINE in one call.
    std::string name = title;
    std::string res_class = "TypeLab";
    XTextProperty text{};
    char* list[] = {name.data()};
    if (XStringListToTextProperty(list, 1, &text)) {
      XClassHint class_hint{name.data(), res_class.data()};
      XSetWMProperties(d, xw, &text, &text, nullptr, 0, nullptr, nullptr, &class_hint);
      XFree(text.value);
    }
    XChangeProperty(d, xw, net_wm_name_, utf8_string_, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()), int(title.size()));
    const long pid = long(getpid());
    XChangeProperty(d, xw, net_wm_pid_, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&pid),
                    1);
    Atom protocols[] = {wm_delete_};
    XSetWMProtocols(d, xw, protocols, 1);

    GcPtr gc(XCreateGC(d, xw, 0, nullptr), {d});
    if (!gc) return 0;
    XMapWindow(d, xw);
    XFlush(d);

    const auto id = static_cast<uint32_t>(xw);  // XIDs use 29 bits and are never 0
    windows_[id] = WindowState{std::move(win), std::move(gc), w, h};
    *width = w;
    *height = h;
    return id;
  }

  void destroy_window(uint32_t id) override {
    if (windows_.erase(id)) XFlush(dpy_.get());
  }

  bool next_event(Event* ev, bool wait) override {
    Display* d = dpy_.get();
    for (;;) {
      if (!wait && XPending(d) == 0) return false;
      XEvent xe;
      XNextEvent(d, &xe);
      if (translate(xe, ev)) return true;
    }
  }

  void present(uint32_t id, cairo_surface_t* back, const Rect& r) override {
    auto it = windows_.find(id);
    if (it == windows_.end() || !back || cairo_surface_get_type(back) != CAIRO_SURFACE_TYPE_IMAGE) return;
    const cairo_format_t format = cairo_image_surface_get_format(back);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32) return;
    cairo_surface_flush(back);
    const int sw = cairo_image_surface_get_width(back);
    const int sh = cairo_image_surface_get_height(back);
    const int x0 = std::max(r.x, 0), y0 = std::max(r.y, 0);
    const int x1 = std::min(r.x + r.w, sw), y1 = std::min(r.y + r.h, sh);
    if (x0 >= x1 || y0 >= y1) return;

    // An image header over the surface's own pixels. XInitImage allocates
    // nothing, so the header needs no release and the pixels stay cairo's.
    XImage image{};
    image.width = sw;
    image.height = sh;
    image.format = ZPixmap;
    image.data = reinterpret_cast<char*>(cairo_image_surface_get_data(back));
    image.byte_order = host_is_lsb_first() ? LSBFirst : MSBFirst;
    image.bitmap_unit = 32;
    image.bitmap_bit_order = image.byte_order;
    image.bitmap_pad = 32;
    image.depth = 24;
    image.bytes_per_line = cairo_image_surface_get_stride(back);
    image.bits_per_pixel = 32;
    image.red_mask = 0xFF0000;
    image.green_mask = 0x00FF00;
    image.blue_mask = 0x0000FF;
    if (!image.data || !XInitImage(&image)) return;

    Display* d = dpy_.get();
    XPutImage(d, it->second.window.get(), it->second.gc.get(), &image, x0, y0, x0, y0, unsigned(x1 - x0),
              unsigned(y1 - y0));
    XFlush(d);
  }

  int font_dpi_x() const override { return dpi_; }
  int font_dpi_y() const override { return dpi_; }

  std::string describe() const override {
    int w = 0, h = 0;
    first_size(&w, &h);
    return std::string("x11 ") + DisplayString(dpy_.get()) + " size " + std::to_string(w) + "x" + std::to_string(h);
  }

 private:
  // A first window's client size: the usual size, or nine tenths of a
  // smaller screen.
  void first_size(int* w, int* h) const {
    Display* d = dpy_.get();
    const int screen = DefaultScreen(d);
    *w = std::max(1, std::min(kFirstWidth, DisplayWidth(d, screen) * 9 / 10));
    *h = std::max(1, std::min(kFirstHeight, DisplayHeight(d, screen) * 9 / 10));
  }

  struct WindowState {
    WindowOwner window;
    GcPtr gc;
    int width = 0, height = 0;  // the client size last reported
  };

  // Turns an X event into a driver event; false for events that mean nothing
  // to the window layer.
  bool translate(const XEvent& xe, Event* ev) {
    auto it = windows_.find(static_cast<uint32_t>(xe.xany.window));
    if (it == windows_.end()) return false;
    WindowState& w = it->second;
    *ev = Event{};
    ev->window = it->first;
    switch (xe.type) {
      case ConfigureNotify:
        return size_changed(w, xe.xconfigure.width, xe.xconfigure.height, ev);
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
      default:
        return false;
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
  Visual* visual_;
  int dpi_;
  ColormapOwner own_colormap_;
  Colormap colormap_ = 0;
  Atom wm_protocols_ = 0, wm_delete_ = 0, net_wm_name_ = 0, net_wm_pid_ = 0, utf8_string_ = 0;
  std::map<uint32_t, WindowState> windows_;
};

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

std::unique_ptr<Driver> make_x11(const char* display_name, int dpi, std::string* error) {
  const std::string tried = XDisplayName(display_name);
  DisplayPtr dpy(XOpenDisplay(display_name));
  if (!dpy) {
    if (error) {
      if (tried.empty())
        *error = "pm: cannot open an X display: DISPLAY is not set; start an X server and set DISPLAY, "
                 "or set PM_OUTPUT=file.png to paint off-screen";
      else
        *error = "pm: cannot open X display \"" + tried +
                 "\"; start an X server or set DISPLAY, or set PM_OUTPUT=file.png to paint off-screen";
    }
    return nullptr;
  }
  Visual* visual = rgb24_visual(dpy.get());
  if (!visual) {
    if (error)
      *error = "pm: X display \"" + tried +
               "\" offers no 24-bit TrueColor visual; use a 24-bit screen, or set PM_OUTPUT=file.png to paint "
               "off-screen";
    return nullptr;
  }
  if (dpi <= 0) dpi = server_xft_dpi(dpy.get());
  if (dpi <= 0) dpi = 96;
  return std::make_unique<X11Driver>(std::move(dpy), visual, dpi);
}

}  // namespace pm::display
