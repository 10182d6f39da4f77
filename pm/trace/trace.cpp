#include "trace/trace.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fatal.h"
#include "core/owner.h"
#include "core/runtime.h"

namespace pm::trace {
namespace {

void close_file(FILE* f) { std::fclose(f); }

// Calls nest (a dispatch calls the window procedure, which calls the
// graphics), and a line is complete only when its call returns. Each line
// takes its place when its call starts; the lines go out in that order once
// the outermost call has returned.
// The process's trace file, owned by the runtime.
struct Sink {
  bool checked = false;
  Owned<FILE, close_file> file;
  std::vector<std::string> pending;
  int depth = 0;
};

Sink& sink() {
  Sink& s = Runtime::get().use<Sink>();
  if (!s.checked) {
    s.checked = true;
    const char* path = std::getenv("PM_TRACE");
    if (path && *path) {
      s.file.reset(std::fopen(path, "a"));
      // A trace asked for and not kept would pass for a program that made
      // no calls.
      if (!s.file)
        fatal(std::string("pm: cannot open PM_TRACE file '") + path + "': " + std::strerror(errno));
    }
  }
  return s;
}

}  // namespace

bool enabled() { return sink().file != nullptr; }

void reset() {
  Sink& s = sink();
  s.file.reset();
  s.checked = false;
  s.pending.clear();
  s.depth = 0;
}

std::string fixed(FIXED v) {
  // Up to four fraction digits, trailing zeros dropped: 21.3125, 96, -95.9375.
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4f", v / 65536.0);
  std::string s = buf;
  while (!s.empty() && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  if (s == "-0") s = "0";
  return s;
}

std::string point(const POINTL& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

std::string points(const POINTL* p, long n) {
  std::string s = "[";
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
    unsigned char c = static_cast<unsigned char>(s[i]);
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

static std::string face(const char* name) { return text(name, long(strnlen(name, FACESIZE))); }

std::string fattrs(const FATTRS& f) {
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

Line::Line(const char* name) : on_(enabled()) {
  if (!on_) return;
  line_ = name;
  Sink& s = sink();
  slot_ = s.pending.size();
  s.pending.emplace_back();
  ++s.depth;
}

Line::~Line() {
  if (!on_) return;
  Sink& s = sink();
  if (slot_ >= s.pending.size()) return;  // the trace was reset meanwhile
  s.pending[slot_] = line_ + " -> " + (result_.empty() ? "?" : result_) + outs_ + "\n";
  if (--s.depth > 0 || !s.file) return;
  for (const std::string& l : s.pending) std::fputs(l.c_str(), s.file.get());
  std::fflush(s.file.get());
  s.pending.clear();
}

Line& Line::arg(long v) {
  if (on_) line_ += " " + std::to_string(v);
  return *this;
}

Line& Line::arg(const std::string& s) {
  if (on_) line_ += " " + s;
  return *this;
}

Line& Line::out(const std::string& s) {
  if (on_) outs_ += " " + s;
  return *this;
}

}  // namespace pm::trace
