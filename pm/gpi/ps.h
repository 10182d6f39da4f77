// The presentation space engine: attributes, colours, logical fonts, text,
// the current path and the clip. World coordinates are pels with the origin
// at the lower-left corner of the target and y up; one cairo matrix maps
// them to the target's pixels, a world point at a pixel's centre.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/cairo_ptr.h"
#include "font/catalog.h"
#include "font/face.h"
#include "font/text.h"
#include "gpi/path.h"
#include "pm/pm.h"

namespace pm::gpi {

struct Device {
  int dpi_x = 96, dpi_y = 96;
  int width = 0, height = 0;
};

struct LogFont {
  FATTRS attrs{};
  font::FaceRef info;  // the realised face, never null once created
  bool matched = false;
  std::shared_ptr<font::Face> face;  // opened on first use
};

// RGB of a colour index of the default colour table; false for an index
// the table does not hold.
bool color_rgb(long index, uint32_t* rgb);

class PresSpace {
 public:
  // target: the surface drawn on, height pixels high. clip: the area output
  // is limited to, in pixels (null: the whole target).
  PresSpace(cairo_surface_t* target, int height, HDC hdc, const Device& dev, const cairo_region_t* clip);

  HDC hdc() const { return hdc_; }
  const Device& device() const { return dev_; }
  cairo_t* cr() const { return cr_.get(); }

  // Attributes.
  long color = CLR_DEFAULT;
  long pattern = PATSYM_DEFAULT;
  FIXED line_width = LINEWIDTH_NORMAL;
  long line_width_geom = 1;
  long line_end = LINEEND_DEFAULT;
  long line_join = LINEJOIN_DEFAULT;
  SIZEF char_box{};
  POINTL char_shear{0, 1};
  GRADIENTL char_angle{1, 0};
  FIXED char_extra = 0;
  FIXED char_break_extra = 0;
  // The current position. Text drawn wholly outside the area being painted
  // leaves its end to be worked out when the position is next needed, so
  // that such text never opens its face: lookup_ps settles it, find_ps
  // (for the calls that neither read nor keep it) does not.
  POINTL position{0, 0};
  void settle_position();

  // Logical fonts.
  std::map<long, LogFont> fonts;
  long charset = LCID_DEFAULT;

  // Paths: the one being defined between GpiBeginPath and GpiEndPath, and
  // path 1 once finished.
  bool in_path = false;
  Path building;
  std::optional<Path> finished;

  // Clip paths in force (world coordinates), each with its fill rule; the
  // clip is the intersection of them all.
  struct ClipArea {
    Path path;
    cairo_fill_rule_t rule = CAIRO_FILL_RULE_EVEN_ODD;
  };
  std::vector<ClipArea> clip_paths;

  // Re-applies the update region and the clip path to the cairo context.
  void apply_clip();
  // Sets the cairo source to the current colour.
  void use_color(long index);

  // The face, name and box the current character set draws with.
  font::Face* face();
  font::FaceRef face_ref();
  const font::FaceInfo& face_info();
  font::TextAttrs text_attrs() const;
  // The selected font's metrics at the current character box, from what
  // the catalog keeps of the face (no file is opened).
  void metrics(FONTMETRICS* out);

  // Text at a start point: drawn in the current colour, or added to the
  // path being defined. Returns false when no face can be opened.
  bool char_string_at(POINTL start, const char* text, long count);
  bool text_box(const char* text, long count, POINTL out[5]);

  // Fills a world-space path in the current colour.
  void fill(const Path& path, cairo_fill_rule_t rule);

 private:
  HDC hdc_;
  Device dev_;
  int height_;
  CairoPtr cr_;
  RegionPtr update_;
  std::shared_ptr<font::Face> default_face_;

  // Text not drawn because it lies outside the area being painted, kept
  // until its end point is needed.
  struct PendingText {
    font::FaceRef face;
    font::TextAttrs attrs;
    std::string text;
    POINTL start{};
  };
  std::optional<PendingText> pending_;
  bool out_of_sight(const font::FaceInfo& face, const font::TextAttrs& a, POINTL start) const;
  font::Face* open_face(const font::FaceInfo& info);
};

// A FONTMETRICS record for a face at a character box of cx by cy world
// units on a device.
void face_metrics(const font::FaceInfo& face, const Device& dev, double cx, double cy, FONTMETRICS* out);

// The table of presentation spaces and devices.
HPS create_ps(cairo_surface_t* target, int height, const Device& dev, const cairo_region_t* clip);
void destroy_ps(HPS hps);
PresSpace* lookup_ps(HPS hps);
PresSpace* find_ps(HPS hps);
const Device* lookup_device(HDC hdc);

}  // namespace pm::gpi
