// Font records: a face's FONTMETRICS at a character box, and the records
// the public font list gives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "font/catalog.h"
#include "typelab/typelab.h"

namespace tl::font {

// A FONTMETRICS record for a face, of this registry number, at a character
// box of cx by cy world units on a device of the given font resolution.
// Only what the catalog keeps of the face is read; no file is opened.
void face_metrics(const FaceInfo& face, uint16_t registry, int dpi_x, int dpi_y, double cx, double cy,
                  FONTMETRICS* out);

// The catalog's fonts named `name` (all when null) as records, the first
// `wanted` of them, and how many there are in all. A record's metrics are
// the face's at a 12-point em at the font resolution (16 by 16 pels at 96
// dpi), a new presentation space's default character box, so
// sNominalPointSize says 120; a bitmap face gives its first strike's own
// metrics, in pels.
struct FontList {
  size_t total = 0;
  std::vector<FONTMETRICS> records;
};
FontList public_fonts(Catalog& catalog, const char* name, size_t wanted, int dpi_x, int dpi_y);

}  // namespace tl::font
