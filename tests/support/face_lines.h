// The lines the face listers (tlfaces, TypeRoll) draw, read back from their
// trace: each with the metrics queried just before it.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/trace.h"

namespace face_lines {

// One drawn line of a trace: the start point and the text, with the
// metrics queried just before it.
struct Line {
  long x, y;
  std::string text;
  long asc, desc;
};

inline std::vector<Line> drawn_lines(const testing_support::Trace& trace) {
  std::vector<Line> out;
  long asc = 0, desc = 0;
  for (const testing_support::Call& c : trace.calls()) {
    if (c.name == "GpiQueryFontMetrics" && c.written(0).rfind("FONTMETRICS{", 0) == 0) {
      asc = testing_support::to_long(testing_support::field(c.written(0), "asc"));
      desc = testing_support::to_long(testing_support::field(c.written(0), "desc"));
    } else if (c.name == "GpiCharStringAt" && c.args.size() == 3 && c.result == "1") {
      POINTL at = testing_support::point(c.arg(0));
      out.push_back({at.x, at.y, testing_support::text(c.arg(2)), asc, desc});
    }
  }
  return out;
}

// Each line's baseline lies its own ascender below the top of its line,
// which is the previous line's descender below that line's baseline.
inline void expect_own_pitch(const std::vector<Line>& lines, long top) {
  for (const Line& l : lines) {
    EXPECT_EQ(l.y, top - l.asc) << l.text;
    top = l.y - l.desc;
  }
}

}  // namespace face_lines
