// The call trace: one line per platform call when TYPELAB_TRACE names a file.
// A line holds the operation, its arguments as passed (handles left out),
// " -> " and the result, then whatever the call wrote back, and may end in
// a comment (" # WM_PAINT") naming the numbers that stand for constants.
// A run's first line is a header comment: "# tlslant pid 1234 driver ...".
// A line that cannot be written ends the process (core/fatal.h).
//
// Handles are left out of the lines. A call works on the handle of its
// kind that the latest earlier line made; where it works on another one,
// its comment says which ("h=ps1": the first presentation space made), so
// a reader can map every call to its handle.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "calls/calls.h"
#include "calls/format.h"
#include "typelab/typelab.h"

namespace tl::trace {

bool enabled();
// Flushes and closes the trace file; further lines open it again.
void reset();
// Writes the run's header, "# <program> pid <pid> <facts>", once per trace
// file and ahead of every line still waiting for its call to return.
void header(const std::string& facts);

// The values as the trace writes them (calls/format.h).
using calls::fattrs;
using calls::fixed;
using calls::font_record;
using calls::longs;
using calls::metrics;
using calls::point;
using calls::points;
using calls::qmsg;
using calls::read_fixed;
using calls::text;

// The name of v in the table's set of constants `set` ("clr"), or "".
std::string name(const char* set, long v);

// The kinds of handle a line can make or work on.
enum class Handle { Anchor, Queue, Frame, Client, Space, Device };

// One call's line. The call's row in the table of calls says what each
// argument is: an argument of a set of constants gets its name in the
// comment as it is added ("GpiSetColor 2 -> 1 # CLR_RED").
// With the trace off a line holds nothing but that fact: the calls that
// open one run many thousand times a paint.
class Line {
 public:
  explicit Line(calls::Id id) : on_(enabled()) {
    if (on_) start(calls::get(id));
  }
  // A call by its name; one the table does not have names no argument.
  explicit Line(const char* name) : on_(enabled()) {
    if (on_) start(name);
  }
  ~Line() {
    if (on_) finish();
  }
  Line(const Line&) = delete;
  Line& operator=(const Line&) = delete;

  Line& arg(long v) {
    if (on_) {
      add(" " + std::to_string(v));
      name_next("L", v);
    }
    return *this;
  }
  Line& arg(const std::string& s) {
    if (on_) {
      add(" " + s);
      name_next("SPKNAQ", 0);
    }
    return *this;
  }
  // A FIXED argument, as fixed() writes it, with its exact value in the
  // comment ("fx=166365") where the decimal does not read back as v.
  Line& arg_fixed(FIXED v);
  // A pair of FIXED, "(cx,cy)", likewise ("fx=(a,b)").
  Line& arg_fixed_pair(FIXED a, FIXED b);
  Line& out(const std::string& s);
  // The handle the call works on, and one it made.
  Line& uses(Handle kind, ULONG h);
  Line& made(Handle kind, ULONG h);
  // The client size a paint is at, noted ("size=801x600") when it is not
  // the size of the previous paint, or for the first, the header's.
  Line& paint_size(int width, int height);
  // The part of the client a paint is for, where it is not the whole
  // client: "rgn=(l,b,r,t),(l,b,r,t)" in world coordinates.
  Line& paint_region(const std::vector<RECTL>& rects);
  // Adds a name to the line's trailing comment; an empty name adds nothing.
  Line& note(const std::string& name);
  template <typename R>
  R ret(R r) {
    if (on_) parts_->result = std::to_string(static_cast<long>(r));
    return r;
  }
  // Returns r for a call that refused, with why in the comment:
  // "-> 0 # refused: a shear with y 0".
  template <typename R>
  R refuse(R r, const std::string& why) {
    note("refused: " + why);
    return ret(r);
  }
  bool on() const { return on_; }

 private:
  struct Parts {
    const calls::Call* call = nullptr;
    size_t next_arg = 0;  // the table's argument the next one added is
    size_t slot = 0;
    std::string line, result, outs, notes;
    std::vector<std::pair<Handle, ULONG>> uses, made;
  };
  void start(const char* name);
  void start(const calls::Call& call);
  // Takes the table's next argument of one of the kinds (letters), past
  // any the line left out, and names v in the comment by its set.
  void name_next(const char* kinds, long v);
  void finish();
  void add(const std::string& s) { parts_->line += s; }

  bool on_;
  std::unique_ptr<Parts> parts_;  // only while the trace is on
};

}  // namespace tl::trace
