// Area patterns: 8 by 8 bitmaps of our own design. A pattern is anchored at
// the device origin (its lower-left pel on world (0, 0)), paints its 1 bits
// in the current colour and leaves the pels under its 0 bits alone.
#pragma once

#include <cairo.h>

#include <cstdint>

namespace tl::gpi {

// True for a pattern symbol GpiSetPattern accepts (PATSYM_*).
bool pattern_known(long symbol);

// The pattern's rows, top row first; bit 7 of a row is its leftmost pel.
// Solid patterns are all ones, the blank ones all zeros.
const uint8_t* pattern_bits(long symbol);

// Makes the pattern in colour rgb cairo's source for filling. Returns false
// when the pattern paints nothing at all (the blank patterns).
bool set_area_source(cairo_t* cr, long symbol, uint32_t rgb);

}  // namespace tl::gpi
