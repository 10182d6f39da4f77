// The display driver interface: the seam between window services and the
// outside world. A driver creates top-level windows, reports what happens to
// them (size, expose, close), shows the back buffer and knows the font
// resolution. The x11 driver talks to an X server; the offscreen driver
// paints to a PNG, SVG or PDF file and needs nothing.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/cairo_ptr.h"
#include "core/settings.h"

namespace tl::display {

// A rectangle in window pixels, origin at the top-left corner, y down.
struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Event {
  enum class Type { Size, Expose, Close };
  Type type = Type::Expose;
  uint32_t window = 0;        // the id that create_window returned
  int width = 0, height = 0;  // Size: the new client size
  Rect rect;                  // Expose: the area to repaint
};

class Driver {
 public:
  virtual ~Driver() = default;

  // Creates a visible top-level window titled `title`. The driver chooses
  // the first client size and writes it to *width and *height. Returns a
  // non-zero id, or 0 on failure.
  virtual uint32_t create_window(const std::string& title, int* width, int* height) = 0;
  virtual void destroy_window(uint32_t id) = 0;

  // The next event. With wait false it returns false at once when nothing is
  // pending; with wait true it blocks until there is an event. The window
  // layer calls it with wait true only when its queue is empty and nothing
  // needs painting, so for the offscreen driver that call means "idle".
  virtual bool next_event(Event* ev, bool wait) = 0;

  // A back buffer for a client of width by height pixels: an RGB24 image
  // surface, unless the driver records drawing for vector output.
  virtual SurfacePtr create_back_buffer(int width, int height) {
    return SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height));
  }
  // True when back buffers are recording surfaces whose drawing ends up as
  // vector outlines (SVG, PDF): text must then be drawn as paths.
  virtual bool vector_output() const { return false; }

  // Shows rectangle r of the window's back buffer, a surface from
  // create_back_buffer of the window's current client size.
  virtual void present(uint32_t id, cairo_surface_t* back, const Rect& r) = 0;

  // Font resolution in dots per inch.
  virtual int font_dpi_x() const = 0;
  virtual int font_dpi_y() const = 0;

  // The driver's name and the client size it gives a first window, for the
  // trace's header: "offscreen size 800x600", "x11 :0 size 800x600".
  virtual std::string describe() const = 0;
};

// A client size in pels.
using Size = ClientSize;

// The driver the settings ask for: offscreen when TYPELAB_OUTPUT is set, else
// x11 on DISPLAY. On failure returns null and puts one line saying what was
// tried and the way out into *error.
std::unique_ptr<Driver> open_from_env(std::string* error);

// `sizes` is TYPELAB_SIZE's list, in turn, the last one written (the
// settings hold it to at least 1x1).
std::unique_ptr<Driver> make_offscreen(const std::string& output, const std::vector<Size>& sizes, int dpi,
                                       std::string* error);
// `first`, when not 0x0, is the first client size of every window;
// otherwise the driver chooses one from the font resolution.
std::unique_ptr<Driver> make_x11(const char* display_name, int dpi, std::string* error, Size first = {});

}  // namespace tl::display
