// Runs a built program off-screen as a user would run it, and reads back
// what it painted and the calls it made.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
  std::string error;               // what the program printed on stderr
  Image image;                     // empty when no PNG was written
  std::vector<std::string> trace;  // PM_TRACE lines
  // Trace lines that start with `call` followed by a blank.
  std::vector<std::string> calls(const std::string& call) const;
};

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs TYPELAB_BIN_DIR/program with PM_OUTPUT, PM_SIZE, PM_DPI and PM_TRACE
// set (and DISPLAY unset), plus `env`.
Render render(const std::string& program, const std::string& size = "800x600", int dpi = 96, const Env& env = {});

// Loads a PNG into an Image; an empty Image when it cannot be read.
Image load_png(const std::string& path);

// A fresh temporary directory, removed with everything in it when the
// object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Sends the trace of the calls this process makes, while the object lives,
// to a file of its own, and reads it back.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  // The lines so far; with `call`, only those of that operation.
  std::vector<std::string> lines(const std::string& call = "");

 private:
  TempDir dir_;
  std::string path_;
};

}  // namespace testing_support
