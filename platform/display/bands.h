// How the x11 driver cuts a rectangle of its back buffer into PutImage
// requests. Each piece fits the server's maximum request length, and the
// bytes a piece spans in the back buffer fit an int, since Xlib works out
// offsets into an image in int. Offsets into the back buffer itself are
// size_t: a buffer of 32767 x 32767 pels holds 4 GiB.
#pragma once

#include <cstddef>
#include <vector>

#include "display/driver.h"

namespace tl::display {

// A PutImage request's fixed part, in 4-byte units.
constexpr long kPutImageHeaderUnits = 6;
// The most one request carries, in 4-byte units (4 MiB), even where the
// server takes more: Xlib copies each piece once before sending it.
constexpr long kPutImageMaxUnits = 1L << 20;

// Rectangle r (within the buffer, non-empty) of a buffer of 4-byte pels with
// `stride` bytes a row, cut into pieces for a server whose maximum request
// length is `max_request_units` (at least the 4096 every server takes):
// bands of whole rows, as tall as fit, in order from the top; a row too long
// for one request is cut across as well.
std::vector<Rect> put_image_pieces(const Rect& r, size_t stride, long max_request_units);

// Where pel (x, y) starts in such a buffer.
inline size_t pel_offset(int x, int y, size_t stride) { return size_t(y) * stride + size_t(x) * 4; }

}  // namespace tl::display
