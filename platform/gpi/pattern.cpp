#include "gpi/pattern.h"

#include <array>
#include <memory>

#include "core/cairo_ptr.h"
#include "typelab/typelab.h"

namespace tl::gpi {

namespace {

// Rank of a pel in an 8 by 8 ordered dither (0 to 63, evenly spread), so
// that each dense pattern holds the pels of every sparser one.
int dither_rank(int x, int y) {
  int v = 0;
  for (int bit = 0; bit < 3; ++bit) {
    v = (v << 2) | ((((x ^ y) >> bit) & 1) << 1) | ((y >> bit) & 1);
  }
  return v;
}

// Whether the pattern sets the pel at world (x, y), both taken mod 8.
bool sets(long symbol, int x, int y) {
  int up = (x - y + 8) % 8;  // lines rising to the right
  int down = (x + y) % 8;    // lines falling to the right
  switch (symbol) {
    case PATSYM_DEFAULT:
    case PATSYM_SOLID: return true;
    case PATSYM_VERT: return x == 0;
    case PATSYM_HORIZ: return y == 0;
    case PATSYM_DIAG1: return up == 0;
    case PATSYM_DIAG2: return up <= 1;
    case PATSYM_DIAG3: return down == 0;
    case PATSYM_DIAG4: return down <= 1;
    case PATSYM_HALFTONE: return (x + y) % 2 == 0;
    case PATSYM_HATCH: return x == 0 || y == 0;
    case PATSYM_DIAGHATCH: return up == 0 || down == 0;
    case PATSYM_NOSHADE:
    case PATSYM_BLANK: return false;
    default:
      // PATSYM_DENSE1 (most pels) to PATSYM_DENSE8 (fewest): 60, 52, ... 4 of 64.
      if (symbol >= PATSYM_DENSE1 && symbol <= PATSYM_DENSE8) return dither_rank(x, y) < 64 - 8 * int(symbol) + 4;
      return false;
  }
}

using Bitmap = std::array<uint8_t, 8>;

Bitmap make_bitmap(long symbol) {
  Bitmap b{};
  for (int row = 0; row < 8; ++row)
    for (int x = 0; x < 8; ++x)
      if (sets(symbol, x, 7 - row)) b[size_t(row)] = uint8_t(b[size_t(row)] | (0x80 >> x));
  return b;
}

}  // namespace

bool pattern_known(long symbol) {
  return (symbol >= PATSYM_DEFAULT && symbol <= PATSYM_DIAGHATCH) || symbol == PATSYM_BLANK;
}

const uint8_t* pattern_bits(long symbol) {
  static const auto table = [] {
    std::array<Bitmap, PATSYM_DIAGHATCH + 2> t{};
    for (long s = 0; s <= PATSYM_DIAGHATCH; ++s) t[size_t(s)] = make_bitmap(s);
    t.back() = make_bitmap(PATSYM_BLANK);
    return t;
  }();
  if (symbol == PATSYM_BLANK) return table.back().data();
  if (!pattern_known(symbol)) return nullptr;
  return table[size_t(symbol)].data();
}

bool set_area_source(cairo_t* cr, long symbol, uint32_t rgb) {
  double r = ((rgb >> 16) & 0xFF) / 255.0, g = ((rgb >> 8) & 0xFF) / 255.0, b = (rgb & 0xFF) / 255.0;
  if (symbol == PATSYM_DEFAULT || symbol == PATSYM_SOLID) {
    cairo_set_source_rgb(cr, r, g, b);
    return true;
  }
  const uint8_t* bits = pattern_bits(symbol);
  if (!bits || symbol == PATSYM_NOSHADE || symbol == PATSYM_BLANK) return false;

  SurfacePtr tile(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
  cairo_surface_flush(tile.get());
  unsigned char* data = cairo_image_surface_get_data(tile.get());
  int stride = cairo_image_surface_get_stride(tile.get());
  for (int row = 0; row < 8; ++row) {
    auto* px = reinterpret_cast<uint32_t*>(data + ptrdiff_t(row) * stride);
    for (int x = 0; x < 8; ++x) px[x] = (bits[row] & (0x80 >> x)) ? (0xFF000000u | (rgb & 0xFFFFFF)) : 0;
  }
  cairo_surface_mark_dirty(tile.get());

  PatternPtr pat(cairo_pattern_create_for_surface(tile.get()));
  cairo_pattern_set_extend(pat.get(), CAIRO_EXTEND_REPEAT);
  cairo_pattern_set_filter(pat.get(), CAIRO_FILTER_NEAREST);
  // World to bitmap: a world point at a pel's centre falls mid-texel, world
  // (0, 0) on the bitmap's lower-left texel, y down the rows.
  cairo_matrix_t m;
  cairo_matrix_init(&m, 1, 0, 0, -1, 0.5, 7.5);
  cairo_pattern_set_matrix(pat.get(), &m);
  cairo_set_source(cr, pat.get());
  return true;
}

}  // namespace tl::gpi
