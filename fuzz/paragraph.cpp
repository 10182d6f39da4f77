// Fuzzes FormatParagraph with any text and any rectangle, alignment,
// spacing and character box. Input: the rectangle (four 32-bit integers,
// little-endian), alignment and spacing (16 bits each), the character box's
// width and height in pels (one signed byte each), then the text up to the
// first NUL. Every run must end, measure and draw only characters of the
// text before its NUL, and leave both extras at 0; reading past the NUL is
// left to AddressSanitizer, as the text sits at the end of its own block.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "gpi/ps.h"
#include "support/surface.h"
#include "typelab/typelab.h"

namespace {

struct Run {
  const char* text = nullptr;
  size_t length = 0;  // characters before the NUL
  long calls = 0, limit = 0;
} run;

[[noreturn]] void fail(const char* what, long offset, long count) {
  std::fprintf(stderr, "FormatParagraph: %s (offset %ld, count %ld, text of %zu)\n", what, offset, count, run.length);
  std::abort();
}

// The characters a call is handed must lie within the text before its NUL.
// Every line takes a word or ends the text, so a run that ends makes at
// most a few calls per character; many more means it does not end.
void check(const char* call, PCCH pch, LONG count) {
  const long offset = long(reinterpret_cast<uintptr_t>(pch) - reinterpret_cast<uintptr_t>(run.text));
  if (reinterpret_cast<uintptr_t>(pch) < reinterpret_cast<uintptr_t>(run.text) || count < 0 ||
      size_t(offset) + size_t(count) > run.length)
    fail(call, offset, count);
  if (++run.calls > run.limit) fail("too many calls, it does not end", offset, count);
}

BOOL CheckedQueryTextBox(HPS hps, LONG lCount1, PCCH pchString, LONG lCount2, PPOINTL aptlPoints) {
  check("measures outside the text", pchString, lCount1);
  return GpiQueryTextBox(hps, lCount1, pchString, lCount2, aptlPoints);
}

LONG CheckedCharStringAt(HPS hps, const POINTL* pptlPoint, LONG lCount, PCCH pchString) {
  check("draws outside the text", pchString, lCount);
  return GpiCharStringAt(hps, pptlPoint, lCount, pchString);
}

}  // namespace

// The routine itself, compiled here with its two text calls checked (in
// place of the call-site macros of typelab/site.h).
#undef GpiQueryTextBox
#undef GpiCharStringAt
#define GpiQueryTextBox CheckedQueryTextBox
#define GpiCharStringAt CheckedCharStringAt
#include "demos/tlalign/paragraph.cpp"
#undef GpiQueryTextBox
#undef GpiCharStringAt

namespace {

// One small presentation space with Times New Roman selected, made once.
struct Space {
  testing_support::MemoryPS ps{64, 64};
  HPS hps = ps.hps();
  Space() {
    FATTRS fat{};
    fat.usRecordLength = sizeof fat;
    std::strcpy(fat.szFacename, "Times New Roman");
    fat.fsType = FATTR_TYPE_KERNING;
    GpiCreateLogFont(hps, nullptr, 1, &fat);
    GpiSetCharSet(hps, 1);
  }
};

template <typename T>
T take(const uint8_t*& data, size_t& size) {
  T v{};
  size_t n = size < sizeof v ? size : sizeof v;
  std::memcpy(&v, data, n);
  data += n;
  size -= n;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Space space;
  RECTL rcl;
  rcl.xLeft = take<int32_t>(data, size);
  rcl.yBottom = take<int32_t>(data, size);
  rcl.xRight = take<int32_t>(data, size);
  rcl.yTop = take<int32_t>(data, size);
  const SHORT sAlign = take<int16_t>(data, size);
  const SHORT sSpacing = take<int16_t>(data, size);
  SIZEF box;
  box.cx = FIXED(take<int8_t>(data, size)) * 65536;
  box.cy = FIXED(take<int8_t>(data, size)) * 65536;
  GpiSetCharBox(space.hps, &box);

  // The text up to the first NUL, in a block of its own that ends with it.
  const size_t length = strnlen(reinterpret_cast<const char*>(data), size);
  std::unique_ptr<char[]> text(new char[length + 1]);
  std::memcpy(text.get(), data, length);
  text[length] = '\0';

  run.text = text.get();
  run.length = length;
  run.calls = 0;
  run.limit = 4 * long(length) + 8;
  FormatParagraph(space.hps, text.get(), &rcl, sAlign, sSpacing);

  const tl::gpi::PresSpace* ps = tl::gpi::lookup_ps(space.hps);
  if (ps->char_extra != 0 || ps->char_break_extra != 0) fail("extras left set", 0, 0);
  if (ps->char_box.cx != box.cx || ps->char_box.cy != box.cy || ps->charset() != 1) fail("font changed", 0, 0);
  return 0;
}
