// Device capabilities and coordinate conversion.
#pragma once

#include "gpi/ps.h"

namespace tl::gpi {

// Capabilities start to start + count - 1 of a device into out: sizes in
// pels, resolutions in pels per metre and font resolutions in dots per
// inch; 0 for any other.
void query_caps(const Device& dev, long start, long count, LONG* out);

// Converts n points between coordinate spaces. No transforms are ever set:
// world, model, page and device coincide, so no point changes.
void convert(const PresSpace& ps, long from, long to, long n, POINTL* points);

}  // namespace tl::gpi
