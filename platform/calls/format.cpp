/*
 * Turns API values and records into the short texts of a trace line, without shared state. Records
 * are assembled from the smaller writers, and every face name goes through text(), so its quotes
 * and odd bytes are escaped the same way everywhere. Only read_fixed goes from text back to a
 * value.
 */
#include "calls/format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tl::calls {

std::string fixed(FIXED v) {
  char buf[32];
  // 65536 is 1.0, so 1396736 gives "21.3125". The format always writes a point, so trimming zeros
  // stops there and 100 keeps its own.
  std::snprintf(buf, sizeof buf, "%.4f", v / 65536.0);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A tiny negative such as -1 prints as "-0.0000" and is trimmed to "-0".
  if (s == "-0") s = "0";
  return s;
}

FIXED read_fixed(const std::string& decimal) {
  // Four digits are coarser than 1/65536, so the trip can lose a little: 21845 is written "0.3333"
  // and read back as 21843.
  return FIXED(std::lround(std::strtod(decimal.c_str(), nullptr) * 65536.0));
}

std::string point(const POINTL& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

std::string points(const POINTL* p, long n) {
  std::string s = "[";
  // A null pointer or a count of zero or less gives "[]".
  for (long i = 0; p && i < n; ++i) s += (i ? "," : "") + point(p[i]);
  return s + "]";
}

std::string longs(const LONG* v, long n) {
  std::string s = "[";
  for (long i = 0; v && i < n; ++i) s += (i ? "," : "") + std::to_string(v[i]);
  return s + "]";
}

std::string text(const char* s, long n) {
  std::string r = "\"";
  for (long i = 0; s && i < n; ++i) {
    // Unsigned, so that a byte such as 0xE9 is not sign-extended and prints as \xE9. A NUL within
    // the count becomes \x00.
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == '"' || c == '\\') {
      r += '\\';
      r += char(c);
    } else if (c < 32 || c >= 127) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02X", c);
      r += b;
    } else {
      r += char(c);
    }
  }
  return r + "\"";
}

// A name filling all FACESIZE bytes needs no NUL, but the pointer must not be null: strnlen reads
// it before text() can check.
std::string face(const char* name) { return text(name, long(strnlen(name, FACESIZE))); }

std::string fattrs(const FATTRS& f) {
  // A zero registry number is left out here, whereas font_record always writes it.
  std::string reg = f.idRegistry ? ",reg=" + std::to_string(f.idRegistry) : "";
  return "FATTRS{" + face(f.szFacename) + reg + ",cp=" + std::to_string(f.usCodePage) + "}";
}

std::string metrics(const FONTMETRICS& m) {
  return "FONTMETRICS{" + face(m.szFacename) + ",asc=" + std::to_string(m.lMaxAscender) +
         ",desc=" + std::to_string(m.lMaxDescender) + ",outline=" + std::to_string(m.fsDefn & FM_DEFN_OUTLINE) + "}";
}

std::string font_record(const FONTMETRICS& m) {
  return "{" + face(m.szFacename) + ",reg=" + std::to_string(m.idRegistry) + ",cp=" + std::to_string(m.usCodePage) +
         ",outline=" + std::to_string(m.fsDefn & FM_DEFN_OUTLINE) + "}";
}

std::string qmsg(const QMSG& m) {
  return "QMSG{" + std::to_string(m.msg) + "," + std::to_string(m.mp1) + "," + std::to_string(m.mp2) + "}";
}

std::string rect(const RECTL& r) {
  return "(" + std::to_string(r.xLeft) + "," + std::to_string(r.yBottom) + "," + std::to_string(r.xRight) + "," +
         std::to_string(r.yTop) + ")";
}

}  // namespace tl::calls
