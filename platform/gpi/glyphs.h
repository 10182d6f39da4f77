// Drawn text from a cache of glyph masks. A glyph is rasterised once per
// face, linear transform, glyph and eighth-pel phase: its unhinted outline
// filled by cairo into an A8 mask, the same fill that drawing its path
// would make. The masks of one string are added into one coverage mask,
// which is composited in the current source under the current clip.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "core/cairo_ptr.h"
#include "font/face.h"
#include "gpi/text.h"

namespace tl::gpi {

// Glyph origins are rounded to 1/kPhases of a pel in x and in y, so a
// glyph stands within 1/(2 kPhases) pel of its outline on either axis.
constexpr int kPhases = 8;

// A glyph's coverage: A8 pels whose top-left pel lies at (x, y) device
// pels from the whole-pel part of the glyph's origin. No surface for a
// glyph without ink.
struct GlyphMask {
  int phase = 0;  // phase_x + kPhases * phase_y
  SurfacePtr surface;
  const unsigned char* data = nullptr;
  int stride = 0, width = 0, height = 0;
  int x = 0, y = 0;
};

// The glyphs of one face under one linear transform from font units to
// device pels, made as they are asked for.
class GlyphSet {
 public:
  // `made` counts the masks rasterised.
  GlyphSet(const GlyphMatrix& m, size_t* made) : m_(m), made_(made) {}

  struct Glyph {
    BoxD bounds;  // of the outline, device pels from the origin
    std::vector<std::unique_ptr<GlyphMask>> masks;
  };
  Glyph& glyph(font::Face& face, unsigned id);
  // The glyph's mask with its origin phase_x and phase_y steps of
  // 1/kPhases pel right of and below a pel corner.
  const GlyphMask& mask(font::Face& face, unsigned id, Glyph& glyph, int phase_x, int phase_y);
  size_t bytes() const { return bytes_; }

 private:
  GlyphMatrix m_;
  size_t* made_;
  size_t bytes_ = 0;
  std::unordered_map<unsigned, Glyph> glyphs_;
};

// The process's glyph sets, those used least recently dropped first once
// together they hold more than `budget` bytes.
class GlyphCache {
 public:
  static constexpr bool kLeftAtExit = true;  // masks: memory alone
  static GlyphCache& get();
  GlyphCache();

  // The set of `face` under `m`, made the most recently used.
  std::shared_ptr<GlyphSet> set(const std::shared_ptr<font::Face>& face, const GlyphMatrix& m);
  // Drops sets until the budget holds; called once a string is drawn.
  void trim();

  size_t bytes() const;
  size_t budget() const { return budget_; }
  void set_budget(size_t budget);
  // How many masks have been rasterised since the process began.
  size_t masks_made() const { return made_; }

 private:
  struct Key {
    uint64_t face;
    double m[4];
    bool operator==(const Key& o) const;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    Key key;
    std::shared_ptr<GlyphSet> set;
  };
  // A number for each face, new when a face's storage is used again by
  // another, so that its masks are never taken for the other's.
  struct FaceId {
    std::weak_ptr<font::Face> face;
    uint64_t id;
  };
  uint64_t face_id(const std::shared_ptr<font::Face>& face);

  // Where a string's coverage is added up, kept for the next string.
  friend void draw_glyphs(cairo_t*, const cairo_matrix_t&, GlyphCache&, const std::shared_ptr<font::Face>&,
                          const TextAttrs&, const Layout&, PointD);
  std::vector<unsigned char> scratch_;

  size_t budget_ = 8 << 20;
  size_t made_ = 0;
  uint64_t next_face_ = 1;
  std::map<const font::Face*, FaceId> faces_;
  std::list<Entry> lru_;  // most recently used first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> index_;
};

// Draws laid-out text from `start` (world) on cr in its current source and
// clip, world_to_device being the matrix cr draws world coordinates with,
// with the masks of `cache`. Glyphs wholly outside the clip are neither
// rasterised nor drawn.
void draw_glyphs(cairo_t* cr, const cairo_matrix_t& world_to_device, GlyphCache& cache,
                 const std::shared_ptr<font::Face>& face, const TextAttrs& a, const Layout& l, PointD start);

}  // namespace tl::gpi
