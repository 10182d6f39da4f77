// Fuzzes the text, attribute and path entry points together: each input is
// a program of up to 64 steps on one small presentation space, every value
// bounded as a program could pass it (coordinates within +-4096, shears
// within +-1000000, geometric widths up to 30000, character boxes within
// +-256 pels, texts of up to 16 characters). A step is one byte naming the
// call, then its arguments (16-bit, little-endian, scaled to their range).
// One step draws a whole figure of up to 8192 points from a few bytes (a
// seed, a count, a kind and a span), random or winding round the client,
// so that a run can build paths of thousands of points crossing
// themselves. Every run must end in bounded work, and an outline made by
// GpiModifyPath must stay near the client however far its path ran. Each
// round of modifying the outline of an outline multiplies its points, as
// asked, so a run modifies at most twice.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gpi/draw.h"
#include "gpi/ps.h"
#include "stroke/stroke.h"
#include "support/surface.h"
#include "typelab/typelab.h"

namespace {

constexpr int kSize = 64;

// One small presentation space with Times New Roman Italic defined, made
// once.
struct Space {
  testing_support::MemoryPS ps{kSize, kSize};
  HPS hps = ps.hps();
  Space() {
    FATTRS fat{};
    fat.usRecordLength = sizeof fat;
    std::strcpy(fat.szFacename, "Times New Roman Italic");
    GpiCreateLogFont(hps, nullptr, 1, &fat);
  }
};

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return size_ == 0; }
  uint8_t byte() {
    if (!size_) return 0;
    --size_;
    return *data_++;
  }
  int16_t i16() { return int16_t(byte() | byte() << 8); }
  // A value in [-limit, limit], spread over the 16 bits.
  LONG within(LONG limit) { return LONG(int64_t(i16()) * limit / 32767); }
  POINTL point() { return {within(4096), within(4096)}; }

 private:
  const uint8_t* data_;
  size_t size_;
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "paths: %s\n", what);
  std::abort();
}

// Back to a new space's state, so each input runs on its own.
void reset(HPS hps) {
  GpiEndPath(hps);
  GpiBeginPath(hps, 1);  // no path left from the last input
  GpiEndPath(hps);
  GpiOutlinePath(hps, 1, 0);
  GpiSetClipPath(hps, 0, SCP_RESET);
  GpiSetCharSet(hps, LCID_DEFAULT);
  POINTL shear{0, 1};
  GpiSetCharShear(hps, &shear);
  GRADIENTL angle{1, 0};
  GpiSetCharAngle(hps, &angle);
  SIZEF box{16 << 16, 16 << 16};
  GpiSetCharBox(hps, &box);
  GpiSetCharExtra(hps, 0);
  GpiSetCharBreakExtra(hps, 0);
  GpiSetColor(hps, CLR_DEFAULT);
  GpiSetPattern(hps, PATSYM_DEFAULT);
  GpiSetLineWidth(hps, LINEWIDTH_NORMAL);
  GpiSetLineWidthGeom(hps, 1);
  GpiSetLineEnd(hps, LINEEND_DEFAULT);
  GpiSetLineJoin(hps, LINEJOIN_DEFAULT);
  POINTL origin{0, 0};
  GpiMove(hps, &origin);
  GpiErase(hps);
}

// The outline of a wide line is cut at the client grown by the line's
// reach, and reaches as far again from the cuts.
void check_outline(const tl::gpi::PresSpace& ps) {
  if (!ps.finished()) fail("a modified path that is gone");
  const double reach = 2 * tl::stroke::reach(tl::gpi::stroke_style(ps)) + 3;
  const tl::BoxD b = tl::bounds(*ps.finished());
  if (!ps.finished()->empty() && (b.x0 < -reach || b.y0 < -reach || b.x1 > kSize + reach || b.y1 > kSize + reach))
    fail("a modified path runs far past the client");
}

// A figure of many points from a seed: scattered over a square `span` pels
// wide round the client's centre, a spiral out to it, or a zigzag across
// it, each point a line from the last.
void many_lines(HPS hps, Input& in) {
  uint32_t seed = uint32_t(uint16_t(in.i16())) | 1;
  const int count = in.i16() & 8191;
  const int kind = in.byte() % 3;
  const LONG span = std::abs(in.within(4096)) + 1;
  auto next = [&] {  // a xorshift generator: the same seed, the same figure
    seed ^= seed << 13, seed ^= seed >> 17, seed ^= seed << 5;
    return seed;
  };
  for (int i = 0; i < count; ++i) {
    POINTL p{};
    if (kind == 0) {
      p = {LONG(next() % uint32_t(span)) - span / 2, LONG(next() % uint32_t(span)) - span / 2};
    } else if (kind == 1) {
      const double r = double(span) / 2 * i / std::max(count, 1), a = i * (1 + double(seed % 1000) / 250);
      p = {LONG(r * std::cos(a)), LONG(r * std::sin(a))};
    } else {
      p = {LONG(i % 2 ? span / 2 : -span / 2), LONG(next() % uint32_t(span)) - span / 2};
    }
    p.x += kSize / 2, p.y += kSize / 2;
    GpiLine(hps, &p);
  }
}

void step(HPS hps, Input& in, int* modified) {
  switch (in.byte() % 21) {
    case 0: GpiBeginPath(hps, 1); break;
    case 1: GpiEndPath(hps); break;
    case 2: {
      POINTL p = in.point();
      GpiMove(hps, &p);
      break;
    }
    case 3: {
      POINTL p = in.point();
      GpiLine(hps, &p);
      break;
    }
    case 4: {
      POINTL p[3] = {in.point(), in.point(), in.point()};
      GpiPolySpline(hps, 3, p);
      break;
    }
    case 5: {
      POINTL p = in.point();
      LONG control = in.byte() % 3 + 1;
      GpiBox(hps, control, &p, in.within(4096), in.within(4096));
      break;
    }
    case 6: {
      char text[17] = {};
      const size_t n = in.byte() % 17;
      for (size_t i = 0; i < n; ++i) text[i] = char(in.byte());
      POINTL p = in.point();
      GpiCharStringAt(hps, &p, LONG(n), text);
      break;
    }
    case 7: {
      POINTL s{in.within(1000000), in.within(1000000)};
      GpiSetCharShear(hps, &s);
      break;
    }
    case 8: {
      GRADIENTL a{in.within(4096), in.within(4096)};
      GpiSetCharAngle(hps, &a);
      break;
    }
    case 9: {
      SIZEF box{in.within(256) << 16, in.within(256) << 16};
      GpiSetCharBox(hps, &box);
      break;
    }
    case 10: GpiSetCharSet(hps, in.byte() % 2 ? 1 : LCID_DEFAULT); break;
    case 11: GpiSetColor(hps, LONG(in.byte() % 18) - 2); break;
    case 12: GpiSetPattern(hps, in.byte() % 20); break;
    case 13: GpiSetLineWidthGeom(hps, std::abs(in.within(30000))); break;
    case 14: GpiSetLineEnd(hps, in.byte() % 4); break;
    case 15: GpiSetLineJoin(hps, in.byte() % 4); break;
    case 16: GpiSetLineWidth(hps, in.byte() % 2 ? LINEWIDTH_THICK : LINEWIDTH_NORMAL); break;
    case 17:
      switch (in.byte() % 3) {
        case 0: GpiOutlinePath(hps, 1, 0); break;
        case 1: GpiFillPath(hps, 1, in.byte() % 2 ? FPATH_WINDING : FPATH_ALTERNATE); break;
        case 2: GpiStrokePath(hps, 1, 0); break;
      }
      break;
    case 18:
      if (++*modified <= 2 && GpiModifyPath(hps, 1, MPATH_STROKE)) check_outline(*tl::gpi::lookup_ps(hps));
      break;
    case 19:
      switch (in.byte() % 3) {
        case 0: GpiSetClipPath(hps, 1, SCP_AND); break;
        case 1: GpiSetClipPath(hps, 1, SCP_WINDING); break;
        case 2: GpiSetClipPath(hps, 0, SCP_RESET); break;
      }
      break;
    case 20: many_lines(hps, in); break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Space space;
  reset(space.hps);
  Input in(data, size);
  int modified = 0;
  for (int i = 0; i < 64 && !in.empty(); ++i) step(space.hps, in, &modified);
  // Whatever was held back is painted, as at the end of a paint.
  space.ps.pixel(0, 0);
  return 0;
}
