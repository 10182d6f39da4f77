// The presentation space engine: attributes, colours, logical fonts, text,
// the current path and the clip. World coordinates are pels with the origin
// at the lower-left corner of the target and y up; one cairo matrix maps
// them to the target's pixels, a world point at a pixel's centre.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/cairo_ptr.h"
#include "core/geometry.h"
#include "font/catalog.h"
#include "font/face.h"
#include "gpi/annotate.h"
#include "gpi/canvas.h"
#include "gpi/position.h"
#include "gpi/spaces.h"
#include "gpi/text.h"
#include "typelab/typelab.h"

namespace tl::gpi {

struct LogFont {
  FATTRS attrs{};
  font::FaceRef info;  // the realised face, never null once created
  bool matched = false;
  std::shared_ptr<font::Face> face;  // opened on first use
};

// RGB of a colour index of the default colour table; false for an index
// the table does not hold.
bool color_rgb(long index, uint32_t* rgb);

class GlyphCache;

// What the spaces of the process share, each made before any space and
// gone after the last: the font catalog, the open faces and the glyph
// masks drawn text is made of.
struct Caches {
  font::Catalog& catalog;
  font::FaceCache& faces;
  GlyphCache& glyphs;
};

class PresSpace {
 public:
  PresSpace(cairo_surface_t* target, int height, HDC hdc, const Device& dev, const cairo_region_t* clip,
            const Caches& caches);

  HDC hdc() const { return hdc_; }
  const Device& device() const { return dev_; }
  // Makes ready to draw and returns the context everything is drawn with
  // (see gpi/canvas.h), and what holds back lines and the clip group.
  cairo_t* prepare_to_draw() { return canvas_.prepare_to_draw(); }
  Canvas& canvas() { return canvas_; }
  // Paints what the canvas holds back.
  void flush() { canvas_.flush(); }

  // Attributes, as the program set them (the public header's values).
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

  // The current position, settled first when text out of sight left it to
  // be worked out.
  POINTL position() { return position_.get(); }
  void set_position(POINTL p) { position_.set(p); }

  // Logical fonts: lcid 1 to 254, and the one selected (LCID_DEFAULT: the
  // default font), always one that is defined.
  long charset() const { return charset_; }
  // Defines lcid as the face attrs asks for, replacing an earlier
  // definition; *matched says whether that face was found. Fails for the
  // selected lcid.
  bool create_font(long lcid, const FATTRS& attrs, bool* matched);
  bool select_font(long lcid);
  bool delete_font(long lcid);

  // Paths: the one being defined between GpiBeginPath and GpiEndPath, and
  // path 1 once finished. Inside the bracket there is no finished path;
  // outside it nothing is being defined.
  bool in_path() const { return in_path_; }
  // Opens the bracket (false inside one): the finished path is gone.
  bool begin_path();
  // Closes the bracket (false outside one): what was defined is finished.
  bool end_path();
  // The path being defined; inside the bracket only.
  Path& building() { return building_; }
  const std::optional<Path>& finished() const { return finished_; }
  // The finished path, used up.
  std::optional<Path> take_finished() { return std::exchange(finished_, std::nullopt); }
  // Replaces the finished path, outside the bracket.
  void set_finished(Path p) { finished_ = std::move(p); }

  // Clip paths in force (world coordinates), each with its fill rule; the
  // clip is the intersection of them all.
  const std::vector<ClipArea>& clip_paths() const { return canvas_.clip(); }
  void set_clip_paths(std::vector<ClipArea> paths) { canvas_.set_clip(std::move(paths)); }
  // Sets the cairo source to a colour of the default table.
  void use_color(long index);

  // The face, name and box the current character set draws with.
  font::Face* face();
  std::shared_ptr<font::Face> shared_face();
  font::FaceRef face_ref();
  const font::FaceInfo& face_info();
  TextAttrs text_attrs() const;
  // The selected font's metrics at the current character box, from what
  // the catalog keeps of the face (no file is opened).
  void metrics(FONTMETRICS* out);

  // Text at a start point: drawn in the current colour, or added to the
  // path being defined. Returns false when no face can be opened.
  bool char_string_at(POINTL start, const char* text, long count);
  bool text_box(const char* text, long count, POINTL out[5]);

  // Fills a world-space path in the current colour.
  void fill(const Path& path, FillRule rule);

  // With TYPELAB_ANNOTATE: what the strings drawn so far used (gpi/annotate.h).
  std::vector<TextNote> notes;
  // The strings drawn (or added to a path) in this space so far: the
  // trace and the annotations number them from 1.
  int texts = 0;

 private:
  HDC hdc_;
  Device dev_;
  Caches caches_;
  int height_;
  Canvas canvas_;
  std::shared_ptr<font::Face> default_face_;
  Position position_;
  std::map<long, LogFont> fonts_;
  long charset_ = LCID_DEFAULT;
  bool in_path_ = false;
  Path building_;
  std::optional<Path> finished_;

  bool out_of_sight(const font::FaceInfo& face, const TextAttrs& a, POINTL start) const;
  font::Face* open_face(const font::FaceInfo& info);
  const std::shared_ptr<font::Face>& default_face();
};

// The space a handle names; null for a handle that names none.
PresSpace* lookup_ps(HPS hps);
// Why a call refuses a handle lookup_ps does not know.
inline constexpr char kNoSpace[] = "not a presentation space";

}  // namespace tl::gpi
