// Reading a call trace into the calls to make again. Every line is checked
// before any call is made: a line that cannot be read is an error naming
// its line and column, and the reader never trusts a count or size it has
// not checked against what the line holds.
#pragma once

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "typelab/typelab.h"

namespace replay {

// A line that cannot be read: where, and why.
struct ReadError : std::runtime_error {
  ReadError(size_t line, size_t column, const std::string& why);
  size_t line, column;
};

// The kinds of handle a call makes or works on, as the trace counts them.
enum class Kind { None, Anchor, Queue, Frame, Client, Space, Device };

// A handle as a line names it: the latest made of the call's own kind
// (no comment), or the one its "h=" comment names.
struct HandleRef {
  enum class Form { Latest, Ordinal, Null, Desktop, Unknown };
  Form form = Form::Latest;
  Kind kind = Kind::None;
  size_t ordinal = 0;  // 1-based, with Form::Ordinal
};

// One call of the trace, its arguments read.
struct Call {
  size_t line = 0;  // 1-based, in the file
  std::string name;
  std::vector<long> n;      // the integer arguments, in order
  std::vector<FIXED> fx;    // the FIXED arguments, in order
  std::vector<POINTL> pts;  // the point arguments, or the list of points
  bool has_pts = false;     // a pointer argument is given (not left out)
  std::string text, text2;  // string arguments (class and title, face, text)
  bool text_null = false, text2_null = false;
  FATTRS fattrs{};
  QMSG qmsg{};
  RECTL rect{};
  bool rect_null = true;
  HandleRef handle;
  bool given_ps = false;  // WinBeginPaint given a space of its own
  // The source that made the call, as the comment names it first
  // ("at demos/tlslant/tlslant.cpp:41"); empty for a line that names none.
  std::string site_file;
  int site_line = 0;
  // What the trace says the call returned and wrote back, as one string
  // ("1 [(0,20),(0,-5)]"), and its column in the line.
  std::string returned;
  size_t returned_column = 0;
  // A paint at a size of its own (WinGetMsg of a WM_PAINT: "size=WxH").
  std::optional<std::pair<int, int>> paint_size;
  // The part of the client a paint is for, where not the whole of it
  // (WinGetMsg of a WM_PAINT: "rgn=(l,b,r,t),..."), in world coordinates.
  std::vector<RECTL> paint_region;
  bool exposed = false;  // a paint the display's exposures asked for ("exposed")
  // What the handle-making calls made, by the trace's result.
  bool made = false;
};

// A client size and font resolution.
struct Setup {
  int width = 800, height = 600, dpi = 96;
  size_t header_line = 0;  // 0: no header
  std::string program;
  bool more_runs = false;  // the file holds further runs after the first
  // The faces the run realised, from its "# face" lines: the line, the
  // quoted name and the rest (file, size, checksum).
  struct Face {
    size_t line = 0;
    std::string name, rest;
  };
  std::vector<Face> faces;
};

struct Trace {
  Setup setup;
  std::vector<Call> calls;
};

// Limits that keep a hostile trace from asking for absurd memory: a client
// side, a client area, and any count of items a call fills in.
constexpr int kMaxSide = 32767;
constexpr long kMaxArea = 100'000'000;
constexpr long kMaxCount = 1'000'000;

// Reads a whole trace; throws ReadError at the first line it cannot read.
Trace read_trace(const std::string& text);

// The handle kind a call works on, and the kind it makes.
Kind uses_kind(const std::string& name);
Kind makes_kind(const std::string& name);

// Where a line's trailing comment starts: the first " # " outside a
// quoted string; npos when it has none.
size_t comment_start(const std::string& line);

// The whole number in line at *at, after any blanks; moves *at past it.
// nullopt, *at unmoved, when there is none or it does not fit a long.
std::optional<long> number_at(const std::string& line, size_t* at);

// A line's text before its comment split at the blanks outside quotes,
// as the reader splits it; throws ReadError (line 0) for a string left
// open.
std::vector<std::string> line_tokens(const std::string& body);

// Parses "WxH" within the limits above; false when it is not one.
bool parse_size(const std::string& s, int* w, int* h);

}  // namespace replay
