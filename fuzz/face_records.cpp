// Fuzzes the face records' reader with any cache file. Each input is read
// twice: as it is (header, checksum and all), and as the records of a file
// whose header, count and checksum are made right around it, so that the
// records themselves are reached. Every record read must hold values in
// range, and turning it into font metrics at any character box must stay
// within what the types hold (UndefinedBehaviorSanitizer watches that).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "font/catalog.h"
#include "font/metrics.h"
#include "font/records.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "face records: %s\n", what);
  std::abort();
}

void check(const tl::font::RecordMap& records) {
  for (const auto& [key, r] : records) {
    if (key.find('\n') == std::string::npos || key[0] != '/') fail("a key without its file and index");
    if (r.stamp.size < 0 || r.stamp.mtime.tv_nsec < 0 || r.stamp.mtime.tv_nsec > 999999999)
      fail("a stamp out of range");
    if (!r.metrics) continue;
    const tl::font::FaceMetrics& m = *r.metrics;
    if (m.em < 1) fail("an em below one unit");
    tl::font::FaceInfo face;
    face.metrics = m;
    face.outline = true;
    FONTMETRICS fm;
    for (double box : {1.0, 16.0, -300.0, 65535.0}) tl::font::face_metrics(face, 0, 96, 96, box, box, &fm);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  tl::font::RecordMap records;
  if (tl::font::parse_records(input, &records)) check(records);

  std::string file = tl::font::records_header();
  file.append(input);
  if (file.back() != '\n') file += '\n';
  size_t lines = 0;
  for (size_t i = tl::font::records_header().size(); i < file.size(); ++i) lines += file[i] == '\n';
  file += tl::font::records_end(file, lines);
  if (tl::font::parse_records(file, &records)) check(records);
  return 0;
}
