/*
 * Turns trace text into calls and their tokens, and tokens into numbers, points and strings. Trace
 * drops comment lines, cuts trailing comments and runs the rest through parse_call(); arguments()
 * then matches a call's tokens with its row in the table of calls. The token readers build on
 * items(), which splits at the outermost level, so nested values are read by applying it again.
 * TraceCapture points the environment at a file of its own and resets the tracer around each
 * change, so that the file is complete when read.
 */
#include "support/trace.h"

#include <fstream>
#include <stdexcept>

#include "replay/reader.h"
#include "trace/trace.h"

namespace testing_support {

namespace {

// Outlives the calls, so arg() and written() can return a reference even when the index is past
// the end.
const std::string kNone;

[[noreturn]] void bad(const char* what, const std::string& token) {
  throw std::invalid_argument(std::string("trace token is not ") + what + ": '" + token + "'");
}

}  // namespace

const std::string& Call::arg(size_t i) const { return i < args.size() ? args[i] : kNone; }
const std::string& Call::written(size_t i) const { return i < out.size() ? out[i] : kNone; }

Call parse_call(const std::string& line) {
  // Split as the replay's reader splits; a string left open is text to
  // its end.
  std::vector<std::string> tokens;
  try {
    tokens = replay::line_tokens(line);
  } catch (const replay::ReadError&) {
    // The added quote closes the open string so that the line splits; it is then taken off the
    // last token again. If the line still cannot be split, the second ReadError goes to the
    // caller.
    tokens = replay::line_tokens(line + "\"");
    if (!tokens.empty()) tokens.back().pop_back();
  }

  // The line F 1 (2,3) -> 5 "x" gives the name F, the arguments 1 and (2,3), the result 5 and "x"
  // as written back. Without an arrow, everything after the name is an argument and the result
  // stays empty.
  Call call;
  call.line = line;
  size_t i = 0;
  if (i < tokens.size()) call.name = tokens[i++];
  for (; i < tokens.size() && tokens[i] != "->"; ++i) call.args.push_back(tokens[i]);
  if (i < tokens.size()) ++i;  // the arrow
  if (i < tokens.size()) call.result = tokens[i++];
  for (; i < tokens.size(); ++i) call.out.push_back(tokens[i]);
  return call;
}

std::vector<Argument> arguments(const Call& call) {
  const tl::calls::Call* row = tl::calls::find(call.name);
  if (!row) throw std::invalid_argument("no call of the table: '" + call.name + "'");
  // An optional argument is there when its token starts as its kind does.
  auto looks_like = [](char kind, const std::string& t) {
    // Kinds not listed here cannot be told by their first characters, so an optional argument of
    // such a kind takes whatever token is next.
    switch (kind) {
      case 'P':
      case 'B': return t[0] == '(';
      case 'K':
      case 'N': return t[0] == '[';
      case 'A': return t.rfind("FATTRS{", 0) == 0;
      case 'Q': return t.rfind("QMSG{", 0) == 0;
      default: return true;
    }
  };
  std::vector<Argument> out;
  size_t at = 0;
  for (const tl::calls::Arg& a : row->args) {
    // Skipping leaves `at` where it is, so the same token is offered to the next entry of the row:
    // "[1,2]" passes over an optional 'P' and can still fill an 'N' after it.
    if (a.optional && (at == call.args.size() || !looks_like(a.kind, call.args[at]))) continue;
    if (at == call.args.size()) throw std::invalid_argument("too few arguments: " + call.line);
    // The result points at the table's own entry and does not copy it.
    out.push_back({&a, call.args[at++]});
  }
  if (at != call.args.size()) throw std::invalid_argument("too many arguments: " + call.line);
  return out;
}

std::string strip_comment(const std::string& line) { return line.substr(0, replay::comment_start(line)); }

Trace::Trace(std::vector<std::string> lines) : raw_(std::move(lines)) {
  for (const std::string& l : raw_)
    if (l.empty() || l[0] != '#') lines_.push_back(strip_comment(l));
  // calls_ has one entry for each of lines_, in the same order, so an index into one fits the
  // other; raw_ may be longer.
  calls_.reserve(lines_.size());
  for (const std::string& l : lines_) calls_.push_back(parse_call(l));
}

std::vector<std::string> Trace::lines(std::string_view name) const {
  std::vector<std::string> out;
  for (const Call& c : calls_)
    if (c.name == name) out.push_back(c.line);
  return out;
}

std::vector<Call> Trace::calls(std::string_view name) const {
  std::vector<Call> out;
  for (const Call& c : calls_)
    if (c.name == name) out.push_back(c);
  return out;
}

long to_long(const std::string& token) {
  size_t used = 0;
  long v = 0;
  try {
    v = std::stol(token, &used);
  } catch (const std::logic_error&) {
    bad("a number", token);
  }
  // stol stops at the first character it cannot use: "12ab" gives 12 with used at 2, and is
  // refused here.
  if (used != token.size()) bad("a number", token);
  return v;
}

std::vector<std::string> items(const std::string& token) {
  // The bracket may come after a name, as in "FATTRS{...}"; what stands before it is ignored.
  const size_t open = token.find_first_of("([{");
  if (open == std::string::npos || token.size() < open + 2) bad("bracketed", token);
  std::vector<std::string> out;
  std::string cur;
  int depth = 0;
  bool quoted = false;
  for (size_t i = open + 1; i + 1 < token.size(); ++i) {
    const char c = token[i];
    // Both characters of an escape are kept, so that \" does not end the string here; text()
    // undoes the escape later.
    if (quoted && c == '\\' && i + 2 < token.size()) {
      cur += c;
      cur += token[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (!quoted && (c == '(' || c == '[' || c == '{')) ++depth;
    if (!quoted && (c == ')' || c == ']' || c == '}')) --depth;
    // Only commas outside quotes and inner brackets separate: "[(0,1),(2,3)]" gives "(0,1)" and
    // "(2,3)".
    if (c == ',' && depth == 0 && !quoted) {
      out.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += c;
    }
  }
  // "()" gives no items, but "(1,)" gives "1" and an empty one, since a comma has been seen.
  if (!cur.empty() || !out.empty()) out.push_back(std::move(cur));
  return out;
}

POINTL point(const std::string& token) {
  if (token.empty() || token.front() != '(') bad("a point", token);
  std::vector<std::string> xy = items(token);
  if (xy.size() != 2) bad("a point", token);
  return {LONG(to_long(xy[0])), LONG(to_long(xy[1]))};
}

std::vector<POINTL> points(const std::string& token) {
  if (token.empty() || token.front() != '[') bad("a list of points", token);
  std::vector<POINTL> out;
  for (const std::string& p : items(token)) out.push_back(point(p));
  return out;
}

std::vector<long> longs(const std::string& token) {
  if (token.empty() || token.front() != '[') bad("a list of numbers", token);
  std::vector<long> out;
  for (const std::string& v : items(token)) out.push_back(to_long(v));
  return out;
}

std::string field(const std::string& token, const std::string& key) {
  // The whole of `key=` must start the item, so "asc" does not find "maxasc=12". The first match
  // wins, and records nested inside an item are not searched.
  for (const std::string& item : items(token))
    if (item.compare(0, key.size() + 1, key + "=") == 0) return item.substr(key.size() + 1);
  bad(("a record with " + key).c_str(), token);
}

std::string text(const std::string& token) {
  if (token.size() < 2 || token.front() != '"' || token.back() != '"') bad("quoted text", token);
  std::string s;
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    if (token[i] != '\\') {
      s += token[i];
    } else if (token[i + 1] == 'x') {
      // Two hex digits make one byte: \x41 becomes "A". The index moves on by 3 and the loop adds
      // 1, which passes all four characters.
      s += char(std::stoi(token.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      s += token[++i];
    }
  }
  return s;
}

}  // namespace testing_support

namespace testing_support {

// dir_, path_ and env_ are each built from the one before, so their order in the class matters.
// The reset makes the next call open the file that the variable now names.
TraceCapture::TraceCapture() : path_(dir_.file("trace.txt")), env_("TYPELAB_TRACE", path_) { tl::trace::reset(); }

TraceCapture::~TraceCapture() {
  // The variable goes back first, so that calls after the reset no longer trace to this file,
  // whose directory is removed once this body ends.
  env_.restore();
  tl::trace::reset();
}

std::vector<std::string> TraceCapture::lines(const std::string& call) {
  // Held in a variable because the loop below refers to lines inside it.
  const Trace trace = read();
  std::vector<std::string> out;
  for (const std::string& l : trace.lines())
    if (call.empty() || l.rfind(call + " ", 0) == 0) out.push_back(l);
  return out;
}

Trace TraceCapture::read() {
  tl::trace::reset();  // flushes; the next call opens the file again
  std::vector<std::string> lines;
  std::ifstream in(path_);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return Trace(std::move(lines));
}

}  // namespace testing_support
