// Fuzzes the replay's trace reader with any text. Every input must either
// read, with every count within what its line holds and every handle a
// line names made by an earlier line (what the replay then relies on
// without checking again), or fail with one error at a line and column
// the text has.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/reader.h"

namespace {

[[noreturn]] void fail(const char* what, size_t line) {
  std::fprintf(stderr, "trace reader: %s (line %zu)\n", what, line);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  try {
    const replay::Trace t = replay::read_trace(text);
    size_t made[7] = {};
    for (const replay::Call& c : t.calls) {
      if (c.line < 1 || c.line > lines) fail("a call on a line the text does not have", c.line);
      if ((c.name == "GpiCharStringAt" || c.name == "GpiQueryTextBox") && !c.text_null && c.n[0] > long(c.text.size()))
        fail("a count beyond the string read", c.line);
      if (c.name == "GpiConvert" && c.has_pts && c.n[2] > long(c.pts.size()))
        fail("a count beyond the points read", c.line);
      if (c.name == "GpiPolySpline" && c.n[0] > long(c.pts.size()) && c.has_pts)
        fail("a count beyond the points read", c.line);
      if ((c.name == "GpiSetCharExtra" || c.name == "GpiSetCharBreakExtra" || c.name == "GpiSetLineWidth") &&
          c.fx.size() != 1)
        fail("a FIXED argument missing", c.line);
      const replay::HandleRef& h = c.handle;
      const replay::Kind uses = h.kind;
      if (h.form == replay::HandleRef::Form::Ordinal && (h.ordinal < 1 || h.ordinal > made[int(uses)]))
        fail("a handle named that no earlier line made", c.line);
      if (h.form == replay::HandleRef::Form::Latest && uses != replay::Kind::None && made[int(uses)] == 0)
        fail("a handle used before any was made", c.line);
      if (c.made) {
        const replay::Kind k = replay::makes_kind(c.name);
        ++made[int(k)];
        if (k == replay::Kind::Frame) ++made[int(replay::Kind::Client)];
      }
    }
    if (t.setup.width > replay::kMaxSide || t.setup.height > replay::kMaxSide ||
        long(t.setup.width) * t.setup.height > replay::kMaxArea)
      fail("an absurd size read", t.setup.header_line);
  } catch (const replay::ReadError& e) {
    if (e.line < 1 || e.line > lines || e.column < 1) fail("an error at a place the text does not have", e.line);
  }
  return 0;
}
