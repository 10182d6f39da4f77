#include "trace/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/fatal.h"
#include "core/runtime.h"
#include "core/settings.h"

namespace tl::trace {
namespace {

// The trace file's descriptor, closed with its owner.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File() { close(); }
  void open(const char* path) {
    close();
    fd_ = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  }
  void close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  bool is_open() const { return fd_ >= 0; }
  // Writes all of s; false with errno set when the file takes no more.
  bool write_all(const std::string& s) const {
    size_t done = 0;
    while (done < s.size()) {
      ssize_t n = ::write(fd_, s.data() + done, s.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }

 private:
  int fd_ = -1;
};

// Calls nest (a dispatch calls the window procedure, which calls the
// graphics), and a line is complete only when its call returns. Each line
// takes its place when its call starts; the lines go out in that order once
// the outermost call has returned.
// The process's trace file, owned by the runtime.
struct Sink {
  bool checked = false;
  bool headed = false;
  std::string path;
  File file;
  std::vector<std::string> pending;
  int depth = 0;

  void write(const std::string& text) {
    // A trace cut short would pass for a program that made fewer calls.
    if (!file.write_all(text)) fatal("cannot write TYPELAB_TRACE file '" + path + "': " + std::strerror(errno));
  }
};

Sink& sink() {
  Sink& s = Runtime::get().use<Sink>();
  if (!s.checked) {
    s.checked = true;
    const char* path = settings().trace.c_str();
    if (path && *path) {
      s.path = path;
      // A reader of a pipe that goes away makes a write fail with EPIPE,
      // which ends the process with a line saying so, not by the signal.
      std::signal(SIGPIPE, SIG_IGN);
      // Opening a FIFO waits for its reader, as a shell's redirection does.
      s.file.open(path);
      // A trace asked for and not kept would pass for a program that made
      // no calls.
      if (!s.file.is_open())
        fatal(std::string("cannot open TYPELAB_TRACE file '") + path + "': " + std::strerror(errno));
    }
  }
  return s;
}

}  // namespace

bool enabled() { return sink().file.is_open(); }

void reset() {
  Sink& s = sink();
  s.file.close();
  s.checked = false;
  s.headed = false;
  s.pending.clear();
  s.depth = 0;
}

void header(const std::string& facts) {
  Sink& s = sink();
  if (!s.file.is_open() || s.headed) return;
  s.headed = true;
  s.write("# " + std::string(program_invocation_short_name) + " pid " + std::to_string(getpid()) + " " + facts + "\n");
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

void Line::start(const char* name) {
  parts_ = std::make_unique<Parts>();
  parts_->line = name;
  Sink& s = sink();
  parts_->slot = s.pending.size();
  s.pending.emplace_back();
  ++s.depth;
}

void Line::finish() {
  Sink& s = sink();
  const Parts& p = *parts_;
  if (p.slot >= s.pending.size()) return;  // the trace was reset meanwhile
  s.pending[p.slot] = p.line + " -> " + (p.result.empty() ? "?" : p.result) + p.outs + p.notes + "\n";
  if (--s.depth > 0 || !s.file.is_open()) return;
  std::string text;
  for (const std::string& l : s.pending) text += l;
  s.pending.clear();
  s.write(text);
}

Line& Line::out(const std::string& s) {
  if (on_) parts_->outs += " " + s;
  return *this;
}

Line& Line::note(const std::string& name) {
  if (on_ && !name.empty()) parts_->notes += (parts_->notes.empty() ? " # " : " ") + name;
  return *this;
}

}  // namespace tl::trace
