// Reading the call trace. Each line is parsed once into the call's name,
// its arguments, its result and what it wrote back, each kept as the
// trace's own token ("(10,20)", "\"Hello\"", "[(0,1),(2,3)]",
// "FONTMETRICS{...}"); the functions below read numbers, points and text
// out of a token.
#pragma once

#include "calls/calls.h"
#include "support/env.h"
#include "support/temp_dir.h"
#include "typelab/typelab.h"

#include <string>
#include <string_view>
#include <vector>

namespace testing_support {

struct Call {
  std::string line;  // as the trace has it
  std::string name;
  std::vector<std::string> args;
  std::string result;
  std::vector<std::string> out;  // written back, after the result

  // The argument or written-back token i; empty when there is none.
  const std::string& arg(size_t i) const;
  const std::string& written(size_t i) const;
};

// Splits a line at the blanks that lie outside quotes.
Call parse_call(const std::string& line);

// A call's argument tokens, each with what the table of calls says it is
// (its kind and set of constants); an argument the line left out (a null
// pointer) is not among them. Throws std::invalid_argument for a call the
// table does not have, or tokens that do not fit its row.
struct Argument {
  const tl::calls::Arg* arg;
  std::string token;
};
std::vector<Argument> arguments(const Call& call);

// A line without its trailing comment (" # WM_PAINT"); a " # " inside a
// quoted string is text, not a comment.
std::string strip_comment(const std::string& line);

// A trace, its lines parsed once; iterating goes over the lines as text.
// Comment lines ("# ...") are left out and trailing comments cut off; raw()
// keeps the lines as written.
class Trace {
 public:
  Trace() = default;
  explicit Trace(std::vector<std::string> lines);

  const std::vector<std::string>& raw() const { return raw_; }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::vector<Call>& calls() const { return calls_; }
  // Only the calls named `name`, in trace order.
  std::vector<std::string> lines(std::string_view name) const;
  std::vector<Call> calls(std::string_view name) const;

  auto begin() const { return lines_.begin(); }
  auto end() const { return lines_.end(); }
  size_t size() const { return lines_.size(); }

 private:
  std::vector<std::string> raw_;
  std::vector<std::string> lines_;
  std::vector<Call> calls_;
};

// Reading tokens; a token that is not of the form asked for throws
// std::invalid_argument naming it.
long to_long(const std::string& token);
// "(x,y)"; a pair of fixed-point numbers is read with items().
POINTL point(const std::string& token);
// "[(x,y),...]" and "[1,2,...]".
std::vector<POINTL> points(const std::string& token);
std::vector<long> longs(const std::string& token);
// The comma-separated items inside a token's outermost brackets, parentheses
// or braces: "(1.5,2)" gives {"1.5", "2"}, "FATTRS{\"A\",cp=0}" gives
// {"\"A\"", "cp=0"}.
std::vector<std::string> items(const std::string& token);
// The value of `key=` among a token's items: field("FONTMETRICS{..,asc=12,..}", "asc") is "12".
std::string field(const std::string& token, const std::string& key);
// A quoted string with the trace's escapes (\", \\, \xNN) undone.
std::string text(const std::string& token);

}  // namespace testing_support

namespace testing_support {

// Sends the trace of the calls this process makes, while the object lives,
// to a file of its own, and reads it back.
class TraceCapture {
 public:
  TraceCapture();
  ~TraceCapture();
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;
  // The lines so far, comments left out; with `call`, only those of that
  // operation.
  std::vector<std::string> lines(const std::string& call = "");
  // The lines so far, parsed.
  Trace read();

 private:
  TempDir dir_;
  std::string path_;
  ScopedEnv env_;
};

}  // namespace testing_support
