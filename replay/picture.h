// Pictures as the lab's tools compare them: PNG files read into rows of
// 0xRRGGBB pels, top row first, and written back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace replay {

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // width * height, top row first
  uint32_t at(int x, int row) const { return rgb[size_t(row) * size_t(width) + size_t(x)]; }
  bool empty() const { return rgb.empty(); }
};

// The PNG at path; an empty picture when it cannot be read.
Picture read_png(const std::string& path);
// Writes a PNG; false when it cannot.
bool write_png(const std::string& path, const Picture& p);

// "RRGGBB".
std::string hex(uint32_t rgb);

// The edges between the pels that differ in a and b and those that do not,
// as an SVG path in pel units from the top-left corner ("M3 4h2M..."): the
// outline of what changed. Pictures of different sizes differ everywhere.
std::string changed_outline(const Picture& before, const Picture& after);

}  // namespace replay
