#include "trace/trace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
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
// A line waiting for the outermost call to return: its text up to the
// comment, the comment, and the handles it worked on and made.
struct Pending {
  std::string body, site, notes;
  std::string before;  // comment lines that go ahead of the line
  std::vector<std::pair<Handle, ULONG>> uses, made;
};

constexpr int kHandleKinds = 6;
const char* const kHandleNames[kHandleKinds] = {"anchor", "queue", "frame", "client", "ps", "device"};

struct Sink {
  bool checked = false;
  bool headed = false;
  std::string path;
  File file;
  std::vector<Pending> pending;
  int depth = 0;
  // The client size of the last paint ("size WxH" in the header at first).
  int paint_w = -1, paint_h = -1;
  // The handles the lines written so far made, by kind, in line order.
  std::vector<ULONG> handles[kHandleKinds];
  // The keys list_once() has written, in this file.
  std::set<std::string> listed;

  // The comment naming handle h where the call works on another one than
  // the latest of its kind.
  std::string handle_note(Handle kind, ULONG h) const {
    const std::vector<ULONG>& own = handles[int(kind)];
    if (!own.empty() && own.back() == h) return "";
    // In a trace whose calls made no handle at all (a space a test made
    // itself, say) nothing is named: it cannot be replayed, and a reader
    // says so without a comment's help.
    bool any = false;
    for (const std::vector<ULONG>& k : handles) any = any || !k.empty();
    if (h == 0) return "h=null";
    if ((kind == Handle::Client || kind == Handle::Frame) && h == HWND_DESKTOP) return "h=desktop";
    for (int k = 0; k < kHandleKinds; ++k)
      for (size_t i = handles[k].size(); i-- > 0;)
        if (handles[k][i] == h) return "h=" + std::string(kHandleNames[k]) + std::to_string(i + 1);
    return any ? "h=unknown" : "";
  }

  // The lines in order, each with the notes of the handles it worked on,
  // as a reader sees them: a handle counts from the line that made it.
  std::string flush() {
    std::string text;
    for (Pending& p : pending) {
      // Handles first, so that a refusal's reason ends the comment.
      std::string named = p.site;
      for (const auto& [kind, h] : p.uses) {
        const std::string n = handle_note(kind, h);
        if (!n.empty()) named += " " + n;
      }
      if (!named.empty()) p.notes = " #" + named + (p.notes.empty() ? "" : " " + p.notes.substr(3));
      for (const auto& [kind, h] : p.made) handles[int(kind)].push_back(h);
      text += p.before + p.body + p.notes + "\n";
    }
    pending.clear();
    return text;
  }

  void write(const std::string& text) {
    // A trace cut short would pass for a program that made fewer calls.
    if (!file.write_all(text)) fatal("cannot write TYPELAB_TRACE file " + quoted(path) + ": " + std::strerror(errno));
  }
};

// The source of the entry point called next, until a line takes it.
struct Site {
  const char* file = nullptr;
  int line = 0;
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
      (void)std::signal(SIGPIPE, SIG_IGN);
      // Opening a FIFO waits for its reader, as a shell's redirection does.
      s.file.open(path);
      // A trace asked for and not kept would pass for a program that made
      // no calls.
      if (!s.file.is_open()) fatal("cannot open TYPELAB_TRACE file " + quoted(path) + ": " + std::strerror(errno));
    }
  }
  return s;
}

}  // namespace

bool enabled() { return sink().file.is_open(); }

void call_site(const char* file, int line) {
  Site& s = Runtime::get().use<Site>();
  s.file = file;
  s.line = line;
}

void reset() {
  Sink& s = sink();
  s.file.close();
  s.checked = false;
  s.headed = false;
  s.pending.clear();
  s.depth = 0;
  s.paint_w = s.paint_h = -1;
  for (std::vector<ULONG>& h : s.handles) h.clear();
  s.listed.clear();
}

bool listed(const std::string& key) { return sink().listed.count(key) > 0; }

void header(const std::string& facts) {
  Sink& s = sink();
  if (!s.file.is_open() || s.headed) return;
  s.headed = true;
  const size_t at = facts.find("size ");
  if (at != std::string::npos) {
    // "size WxH": both numbers, or neither.
    const char* end = facts.data() + facts.size();
    int w = 0, h = 0;
    auto [x, wrong] = std::from_chars(facts.data() + at + 5, end, w);
    if (wrong == std::errc() && x != end && *x == 'x' && std::from_chars(x + 1, end, h).ec == std::errc()) {
      s.paint_w = w;
      s.paint_h = h;
    }
  }
  s.write("# " + std::string(program_invocation_short_name) + " pid " + std::to_string(getpid()) + " " + facts + "\n");
}

namespace {
std::string exact(FIXED v) { return read_fixed(fixed(v)) == v ? "" : std::to_string(v); }
}  // namespace

std::string name(const char* set, long v) {
  const calls::Set* s = calls::find_set(set);
  return s ? calls::name_of(*s, v) : "";
}

void Line::start(const calls::Call& call) {
  start(call.name);
  parts_->call = &call;
}

void Line::name_next(const char* kinds, long v) {
  const calls::Call* c = parts_->call;
  if (!c) return;
  while (parts_->next_arg < c->args.size()) {
    const calls::Arg& a = c->args[parts_->next_arg];
    if (std::strchr(kinds, a.kind)) {
      ++parts_->next_arg;
      if (a.set && a.set->form != calls::Form::Own) note(calls::name_of(*a.set, v));
      return;
    }
    if (!a.optional) return;
    ++parts_->next_arg;
  }
}

void Line::start(const char* name) {
  parts_ = std::make_unique<Parts>();
  parts_->line = name;
  Site& at = Runtime::get().use<Site>();
  parts_->site_file = at.file;
  parts_->site_line = at.line;
  at.file = nullptr;
  parts_->call = calls::find(name);
  Sink& s = sink();
  parts_->slot = s.pending.size();
  s.pending.emplace_back();
  ++s.depth;
}

void Line::finish() {
  note_replaced();
  Sink& s = sink();
  const Parts& p = *parts_;
  if (p.slot >= s.pending.size()) return;  // the trace was reset meanwhile
  Pending& out = s.pending[p.slot];
  out.body = p.line + " -> " + (p.result.empty() ? "?" : p.result) + p.outs;
  out.site = p.site_file ? " at " + std::string(p.site_file) + ":" + std::to_string(p.site_line) : "";
  out.notes = p.notes;
  out.before = p.before;
  out.uses = p.uses;
  out.made = p.made;
  if (--s.depth > 0 || !s.file.is_open()) return;
  s.write(s.flush());
}

Line& Line::list_once(const std::string& key, const std::string& text) {
  if (on_ && sink().listed.insert(key).second) parts_->before += "# " + text + "\n";
  return *this;
}

Line& Line::arg_fixed(FIXED v) {
  if (!on_) return *this;
  add(" " + fixed(v));
  const std::string e = exact(v);
  if (!e.empty()) note("fx=" + e);
  name_next("F", v);
  return *this;
}

Line& Line::arg_fixed_pair(FIXED a, FIXED b) {
  if (!on_) return *this;
  add(" (" + fixed(a) + "," + fixed(b) + ")");
  if (!exact(a).empty() || !exact(b).empty()) note("fx=(" + std::to_string(a) + "," + std::to_string(b) + ")");
  name_next("B", 0);
  return *this;
}

Line& Line::paint_size(int width, int height) {
  if (!on_) return *this;
  Sink& s = sink();
  if (width == s.paint_w && height == s.paint_h) return *this;
  s.paint_w = width;
  s.paint_h = height;
  return note("size=" + std::to_string(width) + "x" + std::to_string(height));
}

Line& Line::paint_region(const std::vector<RECTL>& rects) {
  if (!on_ || rects.empty()) return *this;
  std::string s = "rgn=";
  for (size_t i = 0; i < rects.size(); ++i) s += (i ? "," : "") + calls::rect(rects[i]);
  return note(s);
}

Line& Line::uses(Handle kind, ULONG h) {
  if (on_) parts_->uses.emplace_back(kind, h);
  return *this;
}

Line& Line::made(Handle kind, ULONG h) {
  if (on_ && h) parts_->made.emplace_back(kind, h);
  return *this;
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
