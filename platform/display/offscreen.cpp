// The offscreen driver: windows are their back buffers, image surfaces for
// PNG and recording surfaces for SVG and PDF. It resizes through the sizes
// asked for, one after each paint, then writes the last picture and closes
// the window as a user would.
#include <map>
#include <optional>
#include <vector>

#include "core/cairo_ptr.h"
#include "core/fatal.h"
#include "display/driver.h"
#include "display/picture.h"

namespace tl::display {
namespace {

class Offscreen : public Driver {
 public:
  Offscreen(std::string output, PictureFormat format, std::vector<Size> sizes, int dpi)
      : output_(std::move(output)), format_(format), sizes_(std::move(sizes)), dpi_(dpi) {}

  uint32_t create_window(const std::string&, int* width, int* height) override {
    uint32_t id = next_id_++;
    *width = sizes_[0].w;
    *height = sizes_[0].h;
    shown_[id];
    if (!first_) first_ = id;
    return id;
  }

  void destroy_window(uint32_t id) override { shown_.erase(id); }

  // Vector output records the drawing, bounded by the client, and replays
  // it into the SVG or PDF surface at the end.
  SurfacePtr create_back_buffer(int width, int height) override {
    if (!vector_output()) return Driver::create_back_buffer(width, height);
    cairo_rectangle_t extents{0, 0, double(width), double(height)};
    return SurfacePtr(cairo_recording_surface_create(CAIRO_CONTENT_COLOR, &extents));
  }
  bool vector_output() const override { return format_ != PictureFormat::Png; }

  bool next_event(Event* ev, bool wait) override {
    if (!wait) return false;
    if (!shown_.count(first_)) {
      // Waiting with no window: nothing can ever arrive, and there is no
      // picture to write.
      fatal("off-screen: the program waits for messages but has no window to paint");
    }
    if (!closing_ && step_ + 1 < sizes_.size()) {
      ++step_;
      *ev = Event{Event::Type::Size, first_, sizes_[step_].w, sizes_[step_].h, {}};
      return true;
    }
    if (!closing_) {
      write_picture();
      closing_ = true;
    }
    *ev = Event{Event::Type::Close, first_, 0, 0, {}};
    return true;
  }

  // What is shown is the back buffer itself: it is kept, not copied, and
  // written when the program goes idle after its last paint.
  void present(uint32_t id, cairo_surface_t* back, const Rect&) override {
    auto it = shown_.find(id);
    if (it != shown_.end() && it->second.get() != back) it->second.reset(cairo_surface_reference(back));
  }

  int font_dpi_x() const override { return dpi_; }
  int font_dpi_y() const override { return dpi_; }

  std::string describe() const override {
    return "offscreen size " + std::to_string(sizes_[0].w) + "x" + std::to_string(sizes_[0].h);
  }

 private:
  void write_picture() {
    const Size size = sizes_[step_];
    cairo_surface_t* shown = shown_[first_].get();
    // A window never shown gives what a fresh back buffer holds.
    SurfacePtr blank;
    if (!shown) {
      blank = create_back_buffer(size.w, size.h);
      shown = blank.get();
    }
    cairo_surface_flush(shown);
    std::string error = format_ == PictureFormat::Png ? write_png(shown, output_)
                                                      : write_vector(shown, size.w, size.h, dpi_, format_, output_);
    if (!error.empty()) {
      // The picture is the program's only output here: losing it is a failure.
      fatal("cannot write " + quoted(output_, '"') + ": " + error);
    }
  }

  std::string output_;
  PictureFormat format_;
  std::vector<Size> sizes_;
  int dpi_;
  std::map<uint32_t, SurfacePtr> shown_;  // each window's last presented back buffer
  uint32_t next_id_ = 1;
  uint32_t first_ = 0;
  size_t step_ = 0;
  bool closing_ = false;
};

}  // namespace

std::unique_ptr<Driver> make_offscreen(const std::string& output, const std::vector<Size>& list, int dpi,
                                       std::string* error) {
  std::optional<PictureFormat> format = picture_format(output);
  if (!format) {
    *error = "TYPELAB_OUTPUT must be a file name ending in .png, .svg or .pdf, got " + quoted(output);
    return nullptr;
  }
  // Checked before anything is painted, so a picture that could never be
  // written costs no painting.
  std::string why = cannot_write(output);
  if (!why.empty()) {
    *error = "cannot write " + quoted(output, '"') + ": " + why;
    return nullptr;
  }
  return std::make_unique<Offscreen>(output, *format, list, dpi);
}

}  // namespace tl::display
