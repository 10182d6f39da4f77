// Pictures written to files: a PNG from an image surface, an SVG or PDF
// from a recording surface. Each is written under a temporary name in the
// destination's own folder and renamed over it only when complete, so a
// failed write leaves whatever file was there before.
#pragma once

#include <cairo.h>

#include <optional>
#include <string>

namespace tl::display {

enum class PictureFormat { Png, Svg, Pdf };

// The format a path's extension names, in any case (".png", ".SVG"), or
// nothing for another extension.
std::optional<PictureFormat> picture_format(const std::string& path);

// Why `path` cannot be written as a picture, checked before anything is
// painted: its folder missing, not a folder or not writable, or the path
// itself a folder. Empty when it looks writable.
std::string cannot_write(const std::string& path);

// Each returns an empty string on success, else the reason ("No space left
// on device"); on failure the file at `path` is as it was.
//
// An RGB24 or ARGB32 image as an 8-bit RGB or RGBA PNG, one row converted
// at a time.
std::string write_png(cairo_surface_t* image, const std::string& path);
// A recording of a client of width by height pels, replayed as vector
// outlines: an SVG whose user unit is the pel, or a PDF page of the
// client's size at `dpi` pels per inch.
std::string write_vector(cairo_surface_t* recording, int width, int height, int dpi, PictureFormat format,
                         const std::string& path);

}  // namespace tl::display
