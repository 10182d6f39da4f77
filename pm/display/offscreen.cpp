// The offscreen driver: windows are image surfaces. It resizes through the
// sizes asked for, one after each paint, then writes the last picture to a
// PNG file and closes the window as a user would.
#include <map>
#include <vector>

#include "core/cairo_ptr.h"
#include "core/fatal.h"
#include "display/driver.h"

namespace pm::display {
namespace {

class Offscreen : public Driver {
 public:
  Offscreen(std::string output, std::vector<Size> sizes, int dpi)
      : output_(std::move(output)), sizes_(std::move(sizes)), dpi_(dpi) {}

  uint32_t create_window(const std::string&, int* width, int* height) override {
    uint32_t id = next_id_++;
    *width = sizes_[0].w;
    *height = sizes_[0].h;
    fronts_[id].reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, *width, *height));
    if (!first_) first_ = id;
    return id;
  }

  void destroy_window(uint32_t id) override { fronts_.erase(id); }

  bool next_event(Event* ev, bool wait) override {
    if (!wait) return false;
    if (!fronts_.count(first_)) {
      // Waiting with no window: nothing can ever arrive, and there is no
      // picture to write.
      fatal("pm: off-screen: the program waits for messages but has no window to paint");
    }
    if (!closing_ && step_ + 1 < sizes_.size()) {
      ++step_;
      *ev = Event{Event::Type::Size, first_, sizes_[step_].w, sizes_[step_].h, {}};
      return true;
    }
    if (!closing_) {
      write_png();
      closing_ = true;
    }
    *ev = Event{Event::Type::Close, first_, 0, 0, {}};
    return true;
  }

  void present(uint32_t id, cairo_surface_t* back, const Rect& r) override {
    auto it = fronts_.find(id);
    if (it == fronts_.end()) return;
    int w = cairo_image_surface_get_width(back), h = cairo_image_surface_get_height(back);
    SurfacePtr& front = it->second;
    if (cairo_image_surface_get_width(front.get()) != w || cairo_image_surface_get_height(front.get()) != h)
      front.reset(cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h));
    CairoPtr cr(cairo_create(front.get()));
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr.get(), back, 0, 0);
    cairo_rectangle(cr.get(), r.x, r.y, r.w, r.h);
    cairo_fill(cr.get());
  }

  int font_dpi_x() const override { return dpi_; }
  int font_dpi_y() const override { return dpi_; }

  std::string describe() const override {
    return "offscreen size " + std::to_string(sizes_[0].w) + "x" + std::to_string(sizes_[0].h);
  }

 private:
  void write_png() {
    auto it = fronts_.find(first_);
    cairo_status_t st = CAIRO_STATUS_NULL_POINTER;
    if (it != fronts_.end()) {
      cairo_surface_flush(it->second.get());
      st = cairo_surface_write_to_png(it->second.get(), output_.c_str());
    }
    if (st != CAIRO_STATUS_SUCCESS) {
      // The picture is the program's only output here: losing it is a failure.
      fatal("pm: cannot write PNG '" + output_ + "': " + cairo_status_to_string(st));
    }
  }

  std::string output_;
  std::vector<Size> sizes_;
  int dpi_;
  std::map<uint32_t, SurfacePtr> fronts_;
  uint32_t next_id_ = 1;
  uint32_t first_ = 0;
  size_t step_ = 0;
  bool closing_ = false;
};

}  // namespace

std::unique_ptr<Driver> make_offscreen(const std::string& output, const std::string& sizes, int dpi,
                                       std::string* error) {
  if (output.size() < 5 || output.compare(output.size() - 4, 4, ".png") != 0) {
    *error = "pm: PM_OUTPUT must name a file ending in .png, got '" + output + "'";
    return nullptr;
  }
  std::vector<Size> list;
  if (!parse_sizes(sizes, &list, error)) return nullptr;
  // The last size is the one written, and a PNG holds at least one pixel.
  if (list.back().w == 0 || list.back().h == 0) {
    *error = "pm: PM_SIZE must end with a size of at least 1x1, since that one is written to PNG, got '" + sizes + "'";
    return nullptr;
  }
  return std::make_unique<Offscreen>(output, std::move(list), dpi);
}

}  // namespace pm::display
