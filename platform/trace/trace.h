// The call trace: one line per platform call when TYPELAB_TRACE names a file.
// A line holds the operation, its arguments as passed (handles left out),
// " -> " and the result, then whatever the call wrote back, and may end in
// a comment (" # WM_PAINT") naming the numbers that stand for constants.
// A run's first line is a header comment: "# tlslant pid 1234 driver ...".
// A line that cannot be written ends the process (core/fatal.h).
#pragma once

#include <memory>
#include <string>

#include "typelab/typelab.h"

namespace tl::trace {

bool enabled();
// Flushes and closes the trace file; further lines open it again.
void reset();
// Writes the run's header, "# <program> pid <pid> <facts>", once per trace
// file and ahead of every line still waiting for its call to return.
void header(const std::string& facts);

std::string fixed(FIXED v);
std::string point(const POINTL& p);
std::string points(const POINTL* p, long n);
std::string longs(const LONG* v, long n);
std::string text(const char* s, long n);
std::string fattrs(const FATTRS& f);
std::string metrics(const FONTMETRICS& m);
// A record of the font list: {"Name",reg=N,cp=N,outline=N}.
std::string font_record(const FONTMETRICS& m);

// With the trace off a line holds nothing but that fact: the calls that
// open one run many thousand times a paint.
class Line {
 public:
  explicit Line(const char* name) : on_(enabled()) {
    if (on_) start(name);
  }
  ~Line() {
    if (on_) finish();
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  Line& arg(long v) {
    if (on_) add(" " + std::to_string(v));
    return *this;
  }
  Line& arg(const std::string& s) {
    if (on_) add(" " + s);
    return *this;
  }
  Line& out(const std::string& s);
  // Adds a name to the line's trailing comment; an empty name adds nothing.
  Line& note(const std::string& name);
  template <typename R>
  R ret(R r) {
    if (on_) parts_->result = std::to_string(static_cast<long>(r));
    return r;
  }
  bool on() const { return on_; }

 private:
  struct Parts {
    size_t slot = 0;
    std::string line, result, outs, notes;
  };
  void start(const char* name);
  void finish();
  void add(const std::string& s) { parts_->line += s; }

  bool on_;
  std::unique_ptr<Parts> parts_;  // only while the trace is on
};

}  // namespace tl::trace
