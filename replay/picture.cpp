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
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) {
    png_image_free(&image);
    return p;
  }
  p.width = int(image.width);
  p.height = int(image.height);
  p.rgb.resize(size_t(p.width) * size_t(p.height));
  for (size_t i = 0; i < p.rgb.size(); ++i)
    p.rgb[i] = uint32_t(bytes[3 * i]) << 16 | uint32_t(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  return p;
}

bool write_png(const std::string& path, const Picture& p) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(p.width);
  image.height = png_uint_32(p.height);
  image.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> bytes(p.rgb.size() * 3);
  for (size_t i = 0; i < p.rgb.size(); ++i) {
    bytes[3 * i] = (p.rgb[i] >> 16) & 0xFF;
    bytes[3 * i + 1] = (p.rgb[i] >> 8) & 0xFF;
    bytes[3 * i + 2] = p.rgb[i] & 0xFF;
  }
  return png_image_write_to_file(&image, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

std::string hex(uint32_t rgb) {
  char b[8];
  std::snprintf(b, sizeof b, "%06X", rgb & 0xFFFFFF);
  return b;
}

std::string changed_outline(const Picture& before, const Picture& after) {
  const int w = after.width, h = after.height;
  const bool same_size = before.width == w && before.height == h;
  auto changed = [&](int x, int row) {
    if (x < 0 || row < 0 || x >= w || row >= h) return false;
    return !same_size || before.at(x, row) != after.at(x, row);
  };
  std::string d;
  // Horizontal edges: along each boundary between row r-1 and row r.
  for (int r = 0; r <= h; ++r)
    for (int x = 0; x < w;) {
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
