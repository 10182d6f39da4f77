/*
 * Moves pictures between PNG files and packed 0xRRGGBB pels through libpng, and draws the border
 * of what differs between two of them. read_png takes libpng's simplified interface, while
 * write_png goes row by row so that it can choose compression and filter. changed_outline works on
 * pictures already in memory and touches no file.
 */
#include "replay/picture.h"

#include <png.h>

#include <cstdio>
#include <cstring>

namespace replay {

Picture read_png(const std::string& path) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Picture p;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return p;
  // Asking for RGB has libpng convert whatever the file holds to three 8-bit samples a pel, which
  // the packing below counts on.
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return p;
  }
  // The size is set only once the pels are read, so a failed read returns a picture with no size
  // and no pels.
  p.width = int(image.width);
  p.height = int(image.height);
  p.rgb.resize(size_t(p.width) * size_t(p.height));
  // The bytes 12 34 56 (hex) become 0x123456.
  for (size_t i = 0; i < p.rgb.size(); ++i)
    p.rgb[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  return p;
}

bool write_png(const std::string& path, const Picture& p) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // Made before setjmp: a jump back from libpng must not pass over the vector's construction or
  // destruction.
  std::vector<unsigned char> row(size_t(p.width) * 3);
  bool ok = false;
  // libpng reports an error by jumping back here with a nonzero value, which leads past the
  // writing to the clean-up. ok turns true only after the last call that can jump.
  if (info && !setjmp(png_jmpbuf(png))) {
    png_init_io(png, f);
    // The fast setting, as the library writes its pictures: these are
    // looked at, not kept small.
    png_set_compression_level(png, 1);
    png_set_filter(png, 0, PNG_FILTER_SUB);
    png_set_IHDR(png, info, png_uint_32(p.width), png_uint_32(p.height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < p.height; ++y) {
      for (int x = 0; x < p.width; ++x) {
        const uint32_t v = p.at(x, y);
        row[3 * size_t(x)] = (v >> 16) & 0xFF;
        row[3 * size_t(x) + 1] = (v >> 8) & 0xFF;
        row[3 * size_t(x) + 2] = v & 0xFF;
      }
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    ok = true;
  }
  png_destroy_write_struct(&png, &info);
  // fclose stands first so that the file is closed after a failed write too; its result also tells
  // of buffered bytes that could not be written.
  return std::fclose(f) == 0 && ok;
}

std::string hex(uint32_t rgb) {
  char b[8];
  // Six hex digits for 24 bits: always fits.
  (void)std::snprintf(b, sizeof b, "%06X", rgb & 0xFFFFFF);
  return b;
}

std::string changed_outline(const Picture& before, const Picture& after) {
  const int w = after.width, h = after.height;
  const bool same_size = before.width == w && before.height == h;
  // Pels outside the picture count as unchanged, so a change that reaches the border still gets an
  // edge there. With sizes that differ, before is not read at all, as its rows would not line up.
  auto changed = [&](int x, int row) {
    if (x < 0 || row < 0 || x >= w || row >= h) return false;
    return !same_size || before.at(x, row) != after.at(x, row);
  };
  // A single changed pel at (3,4) gives "M3 4h1M3 5h1M3 4v1M4 4v1"; pictures that are the same
  // give an empty string.
  std::string d;
  // Horizontal edges: along each boundary between row r-1 and row r.
  for (int r = 0; r <= h; ++r)
    for (int x = 0; x < w;) {
      // There is an edge only where one side changed and the other did not; between two changed
      // pels none is drawn.
      if (changed(x, r - 1) == changed(x, r)) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end < w && changed(end, r - 1) != changed(end, r)) ++end;
      d += "M" + std::to_string(x) + " " + std::to_string(r) + "h" + std::to_string(end - x);
      x = end;
    }
  // Vertical edges: along each boundary between column c-1 and column c.
  for (int c = 0; c <= w; ++c)
    for (int r = 0; r < h;) {
      if (changed(c - 1, r) == changed(c, r)) {
        ++r;
        continue;
      }
      int end = r + 1;
      while (end < h && changed(c - 1, end) != changed(c, end)) ++end;
      d += "M" + std::to_string(c) + " " + std::to_string(r) + "v" + std::to_string(end - r);
      r = end;
    }
  return d;
}

}  // namespace replay
