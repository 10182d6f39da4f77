// Runs a built program off-screen as a user would run it, and reads back
// what it painted and the calls it made.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/env.h"
#include "support/trace.h"

namespace testing_support {

struct Image {
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xRRGGBB, row by row from the top
  uint32_t at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  // The pixel at world point (x, y): origin at the lower-left corner, y up.
  uint32_t world(int x, int y) const { return at(x, height - 1 - y); }
  bool operator==(const Image& o) const { return width == o.width && height == o.height && pixels == o.pixels; }
};

struct Render {
  int exit_code = -1;
  std::string error;  // what the program printed on stderr
  Image image;        // empty when no PNG was written
  Trace trace;        // TYPELAB_TRACE lines
  // The trace lines of the calls named `call`.
  std::vector<std::string> calls(const std::string& call) const { return trace.lines(call); }
};

// Runs <bin>/program with TYPELAB_OUTPUT, TYPELAB_SIZE, TYPELAB_DPI and TYPELAB_TRACE set (and
// DISPLAY unset), then `env`. A program that has not ended within two
// minutes is killed and reported so in `error`.
Render render(const std::string& program, const std::string& size = "800x600", int dpi = 96, const Env& env = {});

// Loads a PNG into an Image; an empty Image when it cannot be read.
Image load_png(const std::string& path);

}  // namespace testing_support
