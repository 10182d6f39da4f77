/*
 * Parses the text of a trace into a Trace, one call per line, and throws ReadError with a 1-based
 * line and column at the first thing it can't accept. read_trace cuts a line at its comment,
 * splits the rest into tokens, finds the call's row in the table and lets that row decide how each
 * argument is read. The steps run in a fixed order: the count checks index numbers that the
 * arguments filled in, and the comment comes later because its fx= values replace decimals already
 * read. Running totals of the handles made so far, by kind, tie each line to the ones before it.
 */
#include "replay/reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

#include "calls/calls.h"
#include "replay/format.h"

namespace replay {

// The message holds the reason alone; the position travels beside it in line and column, so
// whoever catches it must add them to what it prints.
ReadError::ReadError(size_t l, size_t c, const std::string& why) : std::runtime_error(why), line(l), column(c) {}

namespace {

// A token of a line and the column (1-based) it starts at.
struct Token {
  // The text as it stands in the line, quotes and backslashes kept, so that col plus an offset
  // into s is the column of that character. The parsers below rely on this to point inside a
  // token.
  std::string s;
  size_t col = 0;
};

// A call's row in the table of calls (calls/calls.def), by its name.
const tl::calls::Call* row(const std::string& name) { return tl::calls::find(name); }

std::vector<std::string> call_names() {
  std::vector<std::string> v;
  for (const tl::calls::Call& c : tl::calls::all()) v.push_back(c.name);
  return v;
}

// Maps the table's own handle enum to the reader's Kind, whose integer value indexes the counts in
// read_trace.
Kind kind_of(tl::calls::Handle h) {
  switch (h) {
    case tl::calls::Handle::Anchor: return Kind::Anchor;
    case tl::calls::Handle::Queue: return Kind::Queue;
    case tl::calls::Handle::Frame: return Kind::Frame;
    case tl::calls::Handle::Client: return Kind::Client;
    case tl::calls::Handle::Space: return Kind::Space;
    case tl::calls::Handle::Device: return Kind::Device;
    case tl::calls::Handle::None: break;
  }
  return Kind::None;
}

// These words are part of the trace format: read_comment matches them, followed by a number, after
// "h=", as in h=ps2. Changing one makes existing traces unreadable.
const char* kind_name(Kind k) {
  switch (k) {
    case Kind::Anchor: return "anchor";
    case Kind::Queue: return "queue";
    case Kind::Frame: return "frame";
    case Kind::Client: return "client";
    case Kind::Space: return "ps";
    case Kind::Device: return "device";
    case Kind::None: break;
  }
  return "";
}

// What a kind is called in a message.
const char* kind_words(Kind k) {
  switch (k) {
    case Kind::Anchor: return "anchor block";
    case Kind::Queue: return "message queue";
    case Kind::Frame: return "frame window";
    case Kind::Client: return "client window";
    case Kind::Space: return "presentation space";
    case Kind::Device: return "device";
    case Kind::None: break;
  }
  return "handle";
}

// Splits at spaces outside quotes; runs of spaces yield no empty tokens, so later code may look at
// s[0] without a check.
std::vector<Token> tokens(const std::string& body, size_t line) {
  std::vector<Token> out;
  Token cur;
  bool quoted = false;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (cur.s.empty() && c != ' ') cur.col = i + 1;
    // An escaped character is copied along with its backslash, so that \" does not end the string
    // here. The escapes are undone later, in quoted().
    if (quoted && c == '\\' && i + 1 < body.size()) {
      cur.s += c;
      cur.s += body[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ' ' && !quoted) {
      if (!cur.s.empty()) out.push_back(std::move(cur));
      cur = {};
    } else {
      cur.s += c;
    }
  }
  if (quoted) throw ReadError(line, cur.col, "a string without its closing quote");
  if (!cur.s.empty()) out.push_back(std::move(cur));
  return out;
}

// Walks the arguments of one line. Only next() moves the position; the parsing methods are const
// and work on the token they are handed, so a caller takes a token first and then decides how to
// read it. The tokens it returns are references into args_ and last as long as the reader does.
class LineReader {
 public:
  LineReader(size_t line, std::vector<Token> args) : line_(line), args_(std::move(args)) {}

  [[noreturn]] void fail(const Token& t, const std::string& why) const { throw ReadError(line_, t.col, why); }
  [[noreturn]] void fail(size_t col, const std::string& why) const { throw ReadError(line_, col, why); }

  bool more() const { return at_ < args_.size(); }
  // Requires more() to be true; there is no check here.
  const Token& peek() const { return args_[at_]; }
  const Token& next(const char* what) {
    if (!more()) fail(end_col(), std::string("too few arguments: ") + what + " expected");
    return args_[at_++];
  }
  // The column just after the last argument, where a missing one would have stood; 1 when the line
  // has no arguments at all.
  size_t end_col() const { return args_.empty() ? 1 : args_.back().col + args_.back().s.size(); }

  // A whole number that fits the 32 bits it travels in (signed or not).
  long number(const Token& t, size_t from = 0, size_t len = std::string::npos) const {
    const std::string s = t.s.substr(from, len);
    size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
    // The length limit comes before the conversion: twelve characters can't overflow a long long,
    // so stoll has no range error to throw.
    if (i == s.size() || s.size() > 12) fail(t.col + from, "'" + s + "' is not a whole number");
    for (size_t k = i; k < s.size(); ++k)
      if (s[k] < '0' || s[k] > '9') fail(t.col + from, "'" + s + "' is not a whole number");
    const long long v = std::stoll(s);
    // Both -1 and 4294967295 pass, since a trace may write the same 32 bits either way.
    if (v < -2147483648LL || v > 4294967295LL) fail(t.col + from, s + " does not fit in 32 bits");
    return long(v);
  }

  // A decimal as fixed() writes it, to the nearest 1/65536.
  FIXED decimal(const Token& t, size_t from, size_t len) const {
    const std::string s = t.s.substr(from, len);
    size_t i = s.size() > 0 && s[0] == '-' ? 1 : 0;
    bool digits = false, dot = false;
    for (size_t k = i; k < s.size(); ++k) {
      if (s[k] == '.' && !dot) {
        dot = true;
      } else if (s[k] >= '0' && s[k] <= '9') {
        digits = true;
      } else {
        fail(t.col + from, "'" + s + "' is not a decimal number");
      }
    }
    // Refuses text such as "-" or "." that passed the loop without a single digit.
    if (!digits || s.size() > 20) fail(t.col + from, "'" + s + "' is not a decimal number");
    // A FIXED counts in 65536ths: 1.5 becomes 98304, and 0.1 becomes 6553.6, which rounds to 6554.
    const double v = std::strtod(s.c_str(), nullptr) * 65536.0;
    if (!(std::fabs(v) < 2147483647.0)) fail(t.col + from, s + " is beyond the range of a FIXED");
    return FIXED(std::lround(v));
  }

  // "(a,b)": the text between the parentheses split at its comma.
  std::pair<std::string, std::string> pair(const Token& t, const char* what) const {
    const size_t comma = t.s.find(',');
    // Five characters is the shortest pair, "(a,b)". An empty half can still get through in a
    // longer one, and is refused when the half is read as a number.
    if (t.s.size() < 5 || t.s.front() != '(' || t.s.back() != ')' || comma == std::string::npos ||
        t.s.find(',', comma + 1) != std::string::npos)
      fail(t, "'" + t.s + "' is not " + what);
    // For "(10,-4)" the comma is at 3 and the size is 7, so the halves are the 2 characters from 1
    // and the 2 characters from 4.
    return {t.s.substr(1, comma - 1), t.s.substr(comma + 1, t.s.size() - comma - 2)};
  }

  POINTL point_at(const Token& t, size_t from, size_t len) const {
    // The piece gets its own column, so an error inside the seventh point of a list is reported
    // there and not at the list's bracket.
    Token sub{t.s.substr(from, len), t.col + from};
    const auto [x, y] = pair(sub, "a point (x,y)");
    // The first half starts after the parenthesis, at 1, and the second after the comma as well,
    // at 2 plus the first half's length.
    return {LONG(number(sub, 1, x.size())), LONG(number(sub, 2 + x.size(), y.size()))};
  }

  std::vector<POINTL> point_list(const Token& t) const {
    if (t.s.size() < 2 || t.s.front() != '[' || t.s.back() != ']') fail(t, "'" + t.s + "' is not a list of points");
    std::vector<POINTL> out;
    size_t i = 1;
    // Stops at the closing bracket, so "[]" gives an empty list without an error; check_counts
    // decides what that means.
    while (i + 1 < t.s.size()) {
      const size_t close = t.s.find(')', i);
      if (close == std::string::npos) fail(t.col + i, "a point without its closing parenthesis");
      out.push_back(point_at(t, i, close - i + 1));
      i = close + 1;
      if (i + 1 < t.s.size()) {
        if (t.s[i] != ',') fail(t.col + i, "a comma expected between points");
        ++i;
      }
      // Checked as the list grows, so an overlong line fails before all of it has been stored.
      if (out.size() > size_t(kMaxCount)) fail(t, "more points than a replay takes");
    }
    return out;
  }

  // A quoted string, its escapes undone.
  std::string quoted(const Token& t) const {
    if (t.s.size() < 2 || t.s.front() != '"' || t.s.back() != '"') fail(t, "'" + t.s + "' is not a quoted string");
    std::string s;
    for (size_t i = 1; i + 1 < t.s.size(); ++i) {
      const char c = t.s[i];
      if (c == '"') fail(t.col + i, "a quote inside a string must be written \\\"");
      if (c != '\\') {
        s += c;
        continue;
      }
      // The bound keeps the token's closing quote from being taken as the escaped character.
      if (i + 2 < t.s.size() && (t.s[i + 1] == '"' || t.s[i + 1] == '\\')) {
        s += t.s[++i];
      } else if (i + 4 < t.s.size() && t.s[i + 1] == 'x' && std::isxdigit(static_cast<unsigned char>(t.s[i + 2])) &&
                 std::isxdigit(static_cast<unsigned char>(t.s[i + 3]))) {
        s += char(std::stoi(t.s.substr(i + 2, 2), nullptr, 16));
        // Leaves i on the second hex digit, and the loop's own step moves past it: \x41 is four
        // characters read and one, "A", stored.
        i += 3;
      } else {
        fail(t.col + i, "an escape other than \\\", \\\\ or \\xNN");
      }
    }
    return s;
  }

  // The items of "NAME{a,b,...}" split at commas outside quotes.
  std::vector<Token> record(const Token& t, const std::string& name) const {
    // The brace is part of the comparison, so a longer word that merely begins with the name does
    // not match.
    if (t.s.compare(0, name.size() + 1, name + "{") != 0 || t.s.back() != '}')
      fail(t, "'" + t.s + "' is not a " + name + "{...} record");
    std::vector<Token> items;
    Token cur{"", t.col + name.size() + 1};
    bool q = false;
    for (size_t i = name.size() + 1; i + 1 < t.s.size(); ++i) {
      const char c = t.s[i];
      // Skips over an escaped quote as tokens() does; otherwise a comma after it, still inside the
      // string, would split the item.
      if (q && c == '\\' && i + 2 < t.s.size()) {
        cur.s += c;
        cur.s += t.s[++i];
        continue;
      }
      if (c == '"') q = !q;
      if (c == ',' && !q) {
        items.push_back(cur);
        cur = {"", t.col + i + 1};
      } else {
        cur.s += c;
      }
    }
    // The last item has no comma after it and is stored here. This also means that "QMSG{}" gives
    // one empty item, not zero.
    items.push_back(cur);
    return items;
  }

  void end() const {
    if (more()) fail(peek(), "too many arguments: '" + peek().s + "' is one more than " + name_ + " takes");
  }
  void set_name(const std::string& n) { name_ = n; }

 private:
  size_t line_;
  std::vector<Token> args_;
  size_t at_ = 0;
  std::string name_;
};

// Tells whether the next token is the optional argument or already the one after it, by its first
// characters alone. Letters without a shape of their own count as present whenever a token is
// left, so such an argument can be left out only at the end of a line.
bool optional_present(char letter, const LineReader& r) {
  if (!r.more()) return false;
  const std::string& s = r.peek().s;
  switch (letter) {
    case 'P':
    case 'B': return s[0] == '(';
    case 'K':
    case 'N': return s[0] == '[';
    case 'A': return s.rfind("FATTRS{", 0) == 0;
    case 'Q': return s.rfind("QMSG{", 0) == 0;
    default: return true;
  }
}

// A number of a set of constants may be written as its name, "CLR_RED"
// or flags joined by '|'; a word that is neither number nor name gets the
// nearest name of the set.
bool named_value(const LineReader& r, const Token& t, const tl::calls::Set* set, const std::string& call, long* v) {
  // Returning false hands the token back to the caller to be read as a number. Only a leading
  // letter or underscore makes it a name, so "-5" and "12" take the numeric path, as does
  // everything when the argument has no set.
  if (!set || t.s.empty() || (t.s[0] != '_' && !std::isalpha(static_cast<unsigned char>(t.s[0])))) return false;
  if (tl::calls::value_of(*set, t.s, v)) return true;
  std::vector<std::string> names;
  for (const tl::calls::Named& n : set->names) names.push_back(n.name);
  // The flag of a combination that is not one.
  std::string word = t.s;
  size_t col = t.col;
  if (set->form == tl::calls::Form::Bits) {
    // Finds the first part that is unknown on its own, so the message names that flag and not the
    // whole combination. In "AA|BX|CC" with BX unknown, the column moves 3 to the right. The bound
    // includes the size so that an empty part after a final bar is looked at too.
    for (size_t at = 0; at <= t.s.size();) {
      const size_t bar = std::min(t.s.find('|', at), t.s.size());
      long ignored = 0;
      const std::string part = t.s.substr(at, bar - at);
      if (!tl::calls::value_of(*set, part, &ignored)) {
        word = part;
        col = t.col + at;
        break;
      }
      at = bar + 1;
    }
  }
  const std::string near = tl::calls::nearest(word, names);
  r.fail(col, "'" + word + "' is neither a whole number nor a constant " + call + " takes there" +
                  (near.empty() ? "" : ": did you mean " + near + "?"));
}

// Fills c in the order of the table's argument list. Numbers are appended to c.n and decimals to
// c.fx whatever their meaning, so c must start empty, and check_counts depends on the resulting
// positions.
void read_args(Call& c, LineReader& r, const std::vector<tl::calls::Arg>& table) {
  int strings = 0;
  for (const tl::calls::Arg& arg : table) {
    const char letter = arg.kind;
    if (arg.optional && !optional_present(letter, r)) continue;
    switch (letter) {
      case 'L': {
        const Token& t = r.next("a whole number");
        long v = 0;
        c.n.push_back(named_value(r, t, arg.set, c.name, &v) ? v : r.number(t));
        break;
      }
      case 'F': {
        const Token& t = r.next("a decimal number");
        long v = 0;
        // A named constant is stored as it is, not multiplied by 65536 as a decimal is.
        c.fx.push_back(named_value(r, t, arg.set, c.name, &v) ? FIXED(v) : r.decimal(t, 0, t.s.size()));
        break;
      }
      case 'B': {
        const Token& t = r.next("a pair (cx,cy)");
        const auto [a, b] = r.pair(t, "a pair of decimals (cx,cy)");
        c.fx.push_back(r.decimal(t, 1, a.size()));
        c.fx.push_back(r.decimal(t, 2 + a.size(), b.size()));
        c.has_pts = true;
        break;
      }
      case 'P': {
        const Token& t = r.next("a point (x,y)");
        c.pts.push_back(r.point_at(t, 0, t.s.size()));
        c.has_pts = true;
        break;
      }
      case 'K': {
        c.pts = r.point_list(r.next("a list of points"));
        c.has_pts = true;
        break;
      }
      case 'N': {
        const Token& t = r.next("a count [n]");
        if (t.s.size() < 3 || t.s.front() != '[' || t.s.back() != ']') r.fail(t, "'" + t.s + "' is not a count [n]");
        c.n.push_back(r.number(t, 1, t.s.size() - 2));
        c.has_pts = true;  // the count's pointer is given
        break;
      }
      case 'S': {
        const Token& t = r.next("a quoted string");
        // The counter moves on for a null string as well, so a call whose first string is null
        // still gets its second one in text2.
        const bool first = strings++ == 0;
        std::string& into = first ? c.text : c.text2;
        bool& null = first ? c.text_null : c.text2_null;
        // The bare word is the null pointer; the four letters in quotes are an ordinary string.
        if (t.s == "null") {
          null = true;
        } else {
          into = r.quoted(t);
        }
        break;
      }
      case 'A': {
        const Token& t = r.next("FATTRS{...}");
        std::vector<Token> items = r.record(t, "FATTRS");
        if (items.empty()) r.fail(t, "a FATTRS record without a face name");
        const std::string name = r.quoted(items[0]);
        // Must come before the copy below, which writes as many bytes as the name has. A name of
        // exactly 32 is accepted and leaves no room for a terminating NUL.
        if (name.size() > FACESIZE) r.fail(items[0], "a face name longer than 32 bytes");
        c.fattrs.usRecordLength = sizeof(FATTRS);
        std::memcpy(c.fattrs.szFacename, name.data(), name.size());
        bool cp = false;
        for (size_t k = 1; k < items.size(); ++k) {
          const Token& it = items[k];
          if (it.s.rfind("reg=", 0) == 0) {
            // Reads from offset 4, after "reg=", so a bad digit is reported at the number.
            const long v = r.number(it, 4);
            if (v < 0 || v > 65535) r.fail(it, "a registry number from 0 to 65535 expected");
            c.fattrs.idRegistry = USHORT(v);
          } else if (it.s.rfind("cp=", 0) == 0) {
            const long v = r.number(it, 3);
            if (v < 0 || v > 65535) r.fail(it, "a code page from 0 to 65535 expected");
            c.fattrs.usCodePage = USHORT(v);
            cp = true;
          } else {
            r.fail(it, "'" + it.s + "' is not a field of FATTRS (reg=, cp=)");
          }
        }
        // The registry number may be left out, but the code page may not.
        if (!cp) r.fail(t, "a FATTRS record without its code page (cp=)");
        c.has_pts = true;  // the record's pointer is given
        break;
      }
      case 'Q': {
        const Token& t = r.next("QMSG{msg,mp1,mp2}");
        std::vector<Token> items = r.record(t, "QMSG");
        if (items.size() != 3) r.fail(t, "a QMSG record holds three numbers: QMSG{msg,mp1,mp2}");
        c.qmsg.msg = ULONG(r.number(items[0]));
        c.qmsg.mp1 = MPARAM(r.number(items[1]));
        c.qmsg.mp2 = MPARAM(r.number(items[2]));
        c.has_pts = true;
        break;
      }
    }
  }
  // Whatever the table did not consume is an error here, including a token that optional_present
  // did not recognise.
  r.end();
}

// The counts a line gives must agree with what it holds.
// A count with nothing to count (an empty string or list) stands for the
// null pointer a program passed, which the trace writes so; a count beyond
// what a line lists is an error.
void check_counts(Call& c, LineReader& r, const std::vector<Token>& args) {
  // The column of the argument at position i among the tokens. These positions differ from those
  // in c.n, because strings, points and lists take a token without adding a number.
  auto count_col = [&](size_t i) { return i < args.size() ? args[i].col : size_t(1); };
  if (c.name == "GpiCharStringAt" || c.name == "GpiQueryTextBox") {
    // When the point was given it takes the first token, and the count moves to the second.
    const size_t at = c.name == "GpiCharStringAt" ? (c.has_pts ? 1 : 0) : 0;
    const long count = c.n[0];
    // Has to be set before the comparison below, which would otherwise refuse, say, a count of 5
    // against an empty string.
    if (count > 0 && c.text.empty()) c.text_null = true;
    if (!c.text_null && count > long(c.text.size()))
      r.fail(count_col(at), "the count " + std::to_string(count) + " is beyond the string's " +
                                std::to_string(c.text.size()) + " characters");
    if (c.name == "GpiQueryTextBox" && c.n[1] > kMaxCount) r.fail(count_col(2), "an absurd count of points");
  } else if (c.name == "GpiConvert" || c.name == "GpiPolySpline") {
    const long count = c.name == "GpiConvert" ? c.n[2] : c.n[0];
    const size_t at = c.name == "GpiConvert" ? 2 : 0;
    // The same rule for points: with the pointer marked as not given, the count is no longer held
    // against the list.
    if (count > 0 && c.pts.empty()) c.has_pts = false;
    if (c.has_pts && count > long(c.pts.size()))
      r.fail(count_col(at), "the count " + std::to_string(count) + " is beyond the " + std::to_string(c.pts.size()) +
                                " points the line lists");
  } else if (c.name == "DevQueryCaps") {
    if (c.n[1] > kMaxCount) r.fail(count_col(1), "an absurd count of capabilities");
  } else if (c.name == "GpiQueryFonts") {
    // The count is there only when its [n] was given. Without it c.n has one number fewer, which
    // is why the length is taken from the back and not by position.
    const long fonts = c.has_pts ? c.n[1] : 0, length = c.n.back();
    if (fonts > 100000) r.fail(count_col(2), "an absurd count of fonts");
    if (length > 65536) r.fail(count_col(c.has_pts ? 3 : 2), "an absurd record length");
    // Each number may be within its own limit and the product still too large: 5000 fonts of 65536
    // bytes come to 327,680,000, above the 268,435,456 allowed.
    if (fonts > 0 && length > 0 && fonts * length > (1L << 28))
      r.fail(count_col(2), "an absurd count of fonts for records of that length");
  }
}

// "(l,b,r,t)", the column of its first character at col.
RECTL rectangle(size_t line, const std::string& v, size_t col) {
  // A reader without arguments, used for its number parsing and for errors that carry the line.
  LineReader r(line, {});
  Token t{v, col};
  long q[4];
  size_t at = 1;
  if (v.size() < 9 || v.front() != '(' || v.back() != ')') r.fail(t, "'" + v + "' is not a rectangle (l,b,r,t)");
  for (size_t k = 0; k < 4; ++k) {
    // The first three numbers end at a comma and the last at the parenthesis. A fifth number would
    // leave a comma inside the last piece, which number() refuses.
    const size_t stop = v.find(k < 3 ? ',' : ')', at);
    if (stop == std::string::npos) r.fail(t, "'" + v + "' is not a rectangle (l,b,r,t)");
    q[k] = r.number(t, at, stop - at);
    at = stop + 1;
  }
  return {LONG(q[0]), LONG(q[1]), LONG(q[2]), LONG(q[3])};
}

// Takes the comment word by word, where col is the column of its first character. Words it doesn't
// know are passed over, so free text in a comment does no harm, but a known key with a malformed
// value is an error.
void read_comment(Call& c, const std::string& comment, size_t col, size_t line) {
  size_t i = 0;
  while (i < comment.size()) {
    const size_t end = std::min(comment.find(' ', i), comment.size());
    const std::string word = comment.substr(i, end - i);
    const size_t wcol = col + i;
    auto value = [&](const char* key) { return word.substr(std::strlen(key)); };
    // Only the very first word can open a source. If what follows does not fit, "at" falls through
    // and is ignored like any other unknown word, and the next word is read by itself.
    if (i == 0 && word == "at" && end < comment.size()) {
      // The source first: "at FILE:LINE"; anything else is no source.
      const size_t to = std::min(comment.find(' ', end + 1), comment.size());
      const std::string site = comment.substr(end + 1, to - end - 1);
      const size_t colon = site.rfind(':');
      // Searching from the last colon lets the file name hold colons of its own. The size limits
      // allow one to nine digits, so stoi below can't overflow an int.
      if (colon != std::string::npos && colon > 0 && site.size() - colon >= 2 && site.size() - colon <= 10 &&
          site.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        c.site_file = site.substr(0, colon);
        c.site_line = std::stoi(site.substr(colon + 1));
        i = to + 1;
        continue;
      }
    }
    if (word.rfind("h=", 0) == 0) {
      const std::string v = value("h=");
      HandleRef& h = c.handle;
      if (v == "null") {
        h.form = HandleRef::Form::Null;
      } else if (v == "desktop") {
        h.form = HandleRef::Form::Desktop;
      } else if (v == "unknown") {
        h.form = HandleRef::Form::Unknown;
      } else {
        bool found = false;
        for (Kind k : {Kind::Anchor, Kind::Queue, Kind::Frame, Kind::Client, Kind::Space, Kind::Device}) {
          const std::string n = kind_name(k);
          // Needs at least one character after the kind's name and at most six, which keeps the
          // conversion below in range.
          if (v.rfind(n, 0) != 0 || v.size() == n.size() || v.size() > n.size() + 6) continue;
          const std::string digits = v.substr(n.size());
          if (digits.find_first_not_of("0123456789") != std::string::npos) continue;
          h = {HandleRef::Form::Ordinal, k, size_t(std::stoul(digits))};
          // Ordinals count from 1, so h=ps0 ends in the error below although it has the right
          // form.
          found = h.ordinal > 0;
        }
        if (!found) throw ReadError(line, wcol, "'" + word + "' names no handle (h=ps1, h=client2, h=null, ...)");
      }
    } else if (word.rfind("fx=", 0) == 0) {
      // The exact FIXED values where the decimals round; used only while
      // the decimals still say the same, so an edited number counts.
      LineReader r(line, {});
      const std::string v = value("fx=");
      std::vector<FIXED> exact;
      // Offset by the three characters of "fx=", so that errors point into the value.
      Token t{v, wcol + 3};
      if (!v.empty() && v[0] == '(') {
        const auto [a, b] = r.pair(t, "a pair (a,b)");
        exact = {FIXED(r.number(t, 1, a.size())), FIXED(r.number(t, 2 + a.size(), b.size()))};
      } else {
        exact = {FIXED(r.number(t))};
      }
      // A different number of values is passed over silently, and the decimals stay as they were
      // read.
      if (exact.size() == c.fx.size())
        for (size_t k = 0; k < exact.size(); ++k)
          if (fixed(exact[k]) == fixed(c.fx[k])) c.fx[k] = exact[k];
    } else if (word.rfind("rect=", 0) == 0) {
      const std::string v = value("rect=");
      if (v != "null") {
        c.rect = rectangle(line, v, wcol + 5);
        c.rect_null = false;
      }
    } else if (word.rfind("rgn=", 0) == 0) {
      // Rectangles joined by commas: split after each closing parenthesis.
      const std::string v = value("rgn=");
      for (size_t at = 0; at < v.size();) {
        // Without a closing parenthesis the piece runs to the end of the value, and rectangle()
        // then reports it. In "(0,0,5,5),(5,0,9,9)" the first piece closes at 8, the comma is at 9
        // and the next piece starts at 10.
        const size_t close = std::min(v.find(')', at), v.size() - 1);
        c.paint_region.push_back(rectangle(line, v.substr(at, close + 1 - at), wcol + 4 + at));
        at = close + 1;
        if (at < v.size() && v[at] != ',') throw ReadError(line, wcol + 4 + at, "a comma expected between rectangles");
        ++at;
        if (c.paint_region.size() > size_t(kMaxCount))
          throw ReadError(line, wcol, "more rectangles than a replay takes");
      }
    } else if (word.rfind("size=", 0) == 0) {
      int w = 0, h = 0;
      if (!parse_size(value("size="), &w, &h))
        throw ReadError(line, wcol, "'" + word + "' is not a client size within 32767x32767 and 100 million pels");
      c.paint_size = std::make_pair(w, h);
    } else if (word == "exposed") {
      c.exposed = true;
    } else if (word == "hps=given") {
      c.given_ps = true;
    }
    i = end + 1;
  }
}

// The program is the word after "# ". Size and resolution are looked up by their keywords and may
// be missing, in which case the setup keeps the values it had.
void read_header(Setup& s, const std::string& line, size_t number) {
  s.header_line = number;
  const size_t name_end = line.find(' ', 2);
  s.program = line.substr(2, name_end == std::string::npos ? std::string::npos : name_end - 2);
  const size_t size = line.find(" size ");
  if (size != std::string::npos) {
    const size_t from = size + 6, to = std::min(line.find(' ', from), line.size());
    if (!parse_size(line.substr(from, to - from), &s.width, &s.height))
      throw ReadError(
          number, from + 1,
          "'" + line.substr(from, to - from) + "' is not a client size within 32767x32767 and 100 million pels");
  }
  const size_t dpi = line.find(" dpi ");
  if (dpi != std::string::npos) {
    // Stops at an 'x' as well as a space, so "96x96" is read as 96.
    const size_t from = dpi + 5, to = std::min(line.find_first_of(" x", from), line.size());
    const std::string d = line.substr(from, to - from);
    if (d.empty() || d.size() > 5 || d.find_first_not_of("0123456789") != std::string::npos || std::stoi(d) < 1 ||
        std::stoi(d) > 10000)
      throw ReadError(number, from + 1, "'" + d + "' is not a font resolution from 1 to 10000");
    s.dpi = std::stoi(d);
  }
}

}  // namespace

// The line's text up to its comment, and the comment: the first " # "
// outside a quoted string starts it.
size_t comment_start(const std::string& line) {
  // Quotes and escapes are followed just as in tokens(). If the two disagreed, a " # " inside a
  // string could cut the line in the middle of an argument.
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (quoted && line[i] == '\\') {
      ++i;
    } else if (line[i] == '"') {
      quoted = !quoted;
    } else if (!quoted && line.compare(i, 3, " # ") == 0) {
      return i;
    }
  }
  return std::string::npos;
}

// Reads a number at *at, after any spaces, and moves *at past it. A start beyond the end of the
// line counts as the end.
std::optional<long> number_at(const std::string& line, size_t* at) {
  size_t i = std::min(*at, line.size());
  while (i < line.size() && line[i] == ' ') ++i;
  long v = 0;
  const char* const first = line.data() + i;
  const auto [end, ec] = std::from_chars(first, line.data() + line.size(), v);
  // Returns before *at is written, so after a failure the caller still has its old position. A
  // number too large for a long fails in the same way.
  if (ec != std::errc()) return std::nullopt;
  *at = i + size_t(end - first);
  return v;
}

// With no line number to give, it passes 0, which is what a ReadError for an unclosed quote then
// carries.
std::vector<std::string> line_tokens(const std::string& body) {
  std::vector<std::string> out;
  for (Token& t : tokens(body, 0)) out.push_back(std::move(t.s));
  return out;
}

// Writes *w and *h only once every check has passed, so on false they keep their values.
bool parse_size(const std::string& s, int* w, int* h) {
  const size_t x = s.find('x');
  // As x is also the number of digits before it, this allows one to five digits on each side, few
  // enough for stol.
  if (x == std::string::npos || x == 0 || x + 1 == s.size() || x > 5 || s.size() - x - 1 > 5) return false;
  const std::string a = s.substr(0, x), b = s.substr(x + 1);
  if (a.find_first_not_of("0123456789") != std::string::npos || b.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long wv = std::stol(a), hv = std::stol(b);
  // The sides are tested first, which keeps the product small. 20000x6000 has sides within the
  // limit but is refused for its 120 million pels.
  if (wv > kMaxSide || hv > kMaxSide || wv * hv > kMaxArea) return false;
  *w = int(wv);
  *h = int(hv);
  return true;
}

// An unknown name and a call that uses no handle both give Kind::None.
Kind uses_kind(const std::string& name) {
  const tl::calls::Call* c = row(name);
  return c ? kind_of(c->uses) : Kind::None;
}

Kind makes_kind(const std::string& name) {
  const tl::calls::Call* c = row(name);
  return c ? kind_of(c->makes) : Kind::None;
}

Trace read_trace(const std::string& text) {
  Trace trace;
  // How many handles of each kind the lines so far have made, indexed by Kind. The ordinals in h=
  // words are held against these.
  size_t made[7] = {};
  size_t number = 0, at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    at = nl + 1;
    ++number;
    // Lets traces with CRLF line ends read like the others.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find('\0') != std::string::npos) throw ReadError(number, line.find('\0') + 1, "a NUL byte in the line");
    if (line.empty()) continue;
    if (line[0] == '#') {
      // A face the run realised: '# face "Name" FILE size N fnv1a SUM'.
      if (line.rfind("# face \"", 0) == 0) {
        // The name starts at 8, after the opening quote. The rest of the line is kept as text from
        // two past the closing quote, and a line without that quote is dropped without an error.
        const size_t close = line.find('"', 8);
        if (close != std::string::npos)
          trace.setup.faces.push_back(
              {number, line.substr(8, close - 8), line.substr(std::min(line.size(), close + 2))});
        continue;
      }
      // The first run's header; a second header starts another process's run.
      if (line.rfind("# ", 0) == 0 && line.find(" pid ") != std::string::npos) {
        // A header counts as the first run's only while no call has been read. One that comes
        // after a call ends the reading even if no header stood before it.
        if (trace.setup.header_line == 0 && trace.calls.empty()) {
          read_header(trace.setup, line, number);
        } else {
          trace.setup.more_runs = true;
          break;
        }
      }
      continue;
    }
    const size_t cut = comment_start(line);
    // Without a comment cut is npos, and substr then gives the whole line.
    const std::string body = line.substr(0, cut);
    std::vector<Token> toks = tokens(body, number);
    if (toks.empty()) throw ReadError(number, 1, "a line with no call");

    Call c;
    c.line = number;
    c.name = toks[0].s;
    const tl::calls::Call* known = row(c.name);
    if (!known) {
      const std::string near = tl::calls::nearest(c.name, call_names());
      throw ReadError(
          number, 1,
          "'" + c.name + "' is no call of the platform library" + (near.empty() ? "" : ": did you mean " + near + "?"));
    }
    // Starts after the call's name. A string argument can't be mistaken for the arrow, because its
    // token still has its quotes.
    size_t arrow = 1;
    while (arrow < toks.size() && toks[arrow].s != "->") ++arrow;
    if (arrow == toks.size()) throw ReadError(number, body.size() + 1, "no ' -> ' and result after the arguments");
    if (arrow + 1 == toks.size()) throw ReadError(number, toks[arrow].col + 2, "no result after '->'");
    std::vector<Token> args(toks.begin() + 1, toks.begin() + long(arrow));
    c.returned_column = toks[arrow + 1].col;
    // The result is kept as raw text and not as tokens, so its inner spacing stays as the trace
    // has it; the column is 1-based, hence the minus one.
    c.returned = body.substr(c.returned_column - 1);
    while (!c.returned.empty() && c.returned.back() == ' ') c.returned.pop_back();

    LineReader r(number, args);
    r.set_name(c.name);
    read_args(c, r, known->args);
    check_counts(c, r, args);
    if (cut != std::string::npos) read_comment(c, line.substr(cut + 3), cut + 4, number);

    // The handle it works on must have been made by an earlier line.
    const Kind uses = uses_kind(c.name);
    // No h= word sets Latest, so this is a line that names no handle and means the newest of the
    // kind its call uses.
    if (c.handle.form == HandleRef::Form::Latest && uses != Kind::None && made[int(uses)] == 0)
      throw ReadError(number, 1, c.name + " works on a " + kind_words(uses) + ", and no line before it made one");
    // Only the comment can give an ordinal, so cut is a real position here. With two spaces made
    // so far, h=ps2 passes and h=ps3 does not.
    if (c.handle.form == HandleRef::Form::Ordinal && c.handle.ordinal > made[int(c.handle.kind)])
      throw ReadError(number, cut + 4,
                      std::string("h=") + kind_name(c.handle.kind) + std::to_string(c.handle.ordinal) + " names a " +
                          kind_words(c.handle.kind) + " no line before it made");
    if (c.handle.form == HandleRef::Form::Latest) c.handle.kind = uses;

    const Kind makes = makes_kind(c.name);
    // A call whose result does not begin with 1 made nothing and takes no ordinal, so failed calls
    // don't shift the numbering of later handles.
    c.made = makes != Kind::None && toks[arrow + 1].s == "1";
    if (c.made) {
      ++made[int(makes)];
      // A frame brings its client window with it, so the client count goes up too. Both counts
      // change after the checks above, so a line can't refer to a handle it makes itself.
      if (makes == Kind::Frame) ++made[int(Kind::Client)];
    }
    trace.calls.push_back(std::move(c));
  }
  return trace;
}

}  // namespace replay
