/*
 * Replays a trace's setting calls into one State per presentation space, and turns a State into
 * printable rows. StateFold::at walks forward through the calls before the asked line and hands
 * each to apply, which finds the space through space_for and overwrites the fields the call sets.
 * Beside a value, apply records the setting line and any constant names, under item names such as
 * "line end". The function items looks them up by the same strings, so a name changed in one place
 * must change in the other.
 */
#include "replay/state.h"

#include <limits>
#include <sstream>

#include "replay/format.h"

namespace replay {
namespace {

// The words of a line's comment that name constants ("CLR_RED",
// "LINEEND_ROUND", "PATSYM_DIAGHATCH"), joined by blanks.
std::string constant_names(const std::string& line) {
  const size_t cut = comment_start(line);
  if (cut == std::string::npos) return "";
  std::istringstream words(line.substr(cut + 3));
  std::string out;
  for (std::string w; words >> w;) {
    // A word counts when it holds an underscore and otherwise nothing but capitals and digits:
    // "CLR_RED" is kept, while "at" and "CLR_RED," with its comma are dropped.
    bool constant = w.find('_') != std::string::npos;
    for (char ch : w) constant = constant && ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '_');
    if (constant) out += (out.empty() ? "" : " ") + w;
  }
  return out;
}

// The string's end a GpiCharStringAt line's comment gives ("end (388,577)").
std::optional<POINTL> text_end(const std::string& line) {
  const size_t cut = comment_start(line);
  if (cut == std::string::npos) return std::nullopt;
  // Searching from the comment on keeps an " end (" inside the drawn string itself from being
  // taken for the end point.
  size_t at = line.find(" end (", cut);
  if (at == std::string::npos) return std::nullopt;
  at += 6;
  const std::optional<long> x = number_at(line, &at);
  // number_at leaves the position just past the digits, so for "(388,577)" it must now stand on
  // the comma.
  if (!x || at >= line.size() || line[at] != ',') return std::nullopt;
  ++at;
  const std::optional<long> y = number_at(line, &at);
  // A long can be wider than LONG, so both values are checked before the casts below could change
  // them.
  auto fits = [](long v) { return v >= std::numeric_limits<LONG>::min() && v <= std::numeric_limits<LONG>::max(); };
  if (!y || !fits(*x) || !fits(*y)) return std::nullopt;
  return POINTL{LONG(*x), LONG(*y)};
}

// Judges a call by the first character of its recorded result: "1 [(0,20)]" succeeded, while "0",
// "-1" and an empty result count as refused.
bool ok(const Call& c) { return !c.returned.empty() && c.returned[0] != '0' && c.returned[0] != '-'; }

}  // namespace

// Both arguments are kept by reference, so the trace and the lines must outlive the fold.
StateFold::StateFold(const Trace& trace, const std::vector<std::string>& lines) : trace_(trace), lines_(lines) {}

// An ordinal counts from 1 and must name a space already made; any other handle falls back to the
// latest space, or to none_ while there is none.
State& StateFold::space_for(const Call& c) {
  if (c.handle.form == HandleRef::Form::Ordinal && c.handle.kind == Kind::Space && c.handle.ordinal <= spaces_.size())
    return spaces_[c.handle.ordinal - 1];
  return current_ ? spaces_[current_ - 1] : none_;
}

void StateFold::apply(const Call& c) {
  if (makes_kind(c.name) == Kind::Space) {
    if (!c.made) return;
    // A new space, with the library's defaults: 12 points at the font resolution.
    State s;
    // The number is the space's place in spaces_ plus one, so it is never 0, the value that marks
    // none_.
    s.space = spaces_.size() + 1;
    const int dpi = trace_.setup.dpi;
    // Works in sixteenths of a pel, 120 being 12 points in tenths and 360 rounding to nearest. At
    // 96 dpi, 184680 / 720 gives 256 sixteenths, and the shift by 12 makes that 16.0 as a 16.16
    // FIXED.
    s.char_box.cx = s.char_box.cy = FIXED(((16 * dpi * 120 + 360) / 720) << 12);
    spaces_.push_back(s);
    current_ = spaces_.size();
    return;
  }
  if (uses_kind(c.name) != Kind::Space) return;
  State& s = space_for(c);
  // Leaves none_ at its defaults, since at returns it for lines before any space is made.
  if (!s.space) return;
  const std::string& name = c.name;
  const bool done = ok(c);
  // Notes which line set the item. A setting line that names no constant erases the older name,
  // which would otherwise be printed beside the new value.
  auto set = [&](const char* item) {
    s.set_at[item] = c.line;
    const std::string n = c.line <= lines_.size() ? constant_names(lines_[c.line - 1]) : "";
    if (n.empty())
      s.named.erase(item);
    else
      s.named[item] = n;
  };
  if (name == "GpiSetCharBox" && done && c.fx.size() == 2) {
    s.char_box = {c.fx[0], c.fx[1]};
    set("character box");
  } else if (name == "GpiSetCharShear" && done && !c.pts.empty()) {
    s.char_shear = c.pts[0];
    set("character shear");
  } else if (name == "GpiSetCharAngle" && done && !c.pts.empty()) {
    s.char_angle = c.pts[0];
    set("character angle");
  } else if (name == "GpiSetCharExtra" && done && !c.fx.empty()) {
    s.char_extra = c.fx[0];
    set("character extra");
  } else if (name == "GpiSetCharBreakExtra" && done && !c.fx.empty()) {
    s.char_break_extra = c.fx[0];
    set("break extra");
  } else if (name == "GpiSetColor" && done && !c.n.empty()) {
    s.color = c.n[0];
    set("colour");
  } else if (name == "GpiSetPattern" && done && !c.n.empty()) {
    s.pattern = c.n[0];
    set("pattern");
  } else if (name == "GpiSetLineWidth" && done && !c.fx.empty()) {
    s.line_width = c.fx[0];
    set("line width");
  } else if (name == "GpiSetLineWidthGeom" && done && !c.n.empty()) {
    s.line_width_geom = c.n[0];
    set("geometric line width");
  } else if (name == "GpiSetLineEnd" && done && !c.n.empty()) {
    s.line_end = c.n[0];
    set("line end");
  } else if (name == "GpiSetLineJoin" && done && !c.n.empty()) {
    s.line_join = c.n[0];
    set("line join");
  } else if (name == "GpiCreateLogFont" && done && !c.n.empty()) {
    s.fonts[c.n[0]] = c.fattrs;
    // Redefining the identifier in use changes the face drawn with, so it counts as setting the
    // font; defining another identifier does not.
    if (c.n[0] == s.charset) set("font");
  } else if (name == "GpiDeleteSetId" && done && !c.n.empty()) {
    s.fonts.erase(c.n[0]);
  } else if (name == "GpiSetCharSet" && done && !c.n.empty()) {
    s.charset = c.n[0];
    set("font");
  } else if ((name == "GpiMove" || name == "GpiLine") && done && !c.pts.empty()) {
    s.position = c.pts[0];
    set("current position");
  } else if (name == "GpiPolySpline" && done && !c.pts.empty()) {
    s.position = c.pts.back();
    set("current position");
  } else if (name == "GpiCharStringAt" && done) {
    // With no end in the comment the position becomes empty, yet the line is still recorded, which
    // is how items tells this case from the untouched (0,0).
    s.position = c.line <= lines_.size() ? text_end(lines_[c.line - 1]) : std::nullopt;
    set("current position");
  } else if (name == "GpiBeginPath" && done) {
    s.in_path = true;
    // A new bracket discards a finished path, so in_path and finished_path are never both true.
    s.finished_path = false;
    set("path bracket");
  } else if (name == "GpiEndPath" && done) {
    s.in_path = false;
    s.finished_path = true;
    set("path bracket");
  } else if ((name == "GpiFillPath" || name == "GpiStrokePath" || name == "GpiOutlinePath") && done) {
    s.finished_path = false;
    set("path bracket");
  } else if (name == "GpiSetClipPath" && done && c.n.size() == 2) {
    const long path = c.n[0], options = c.n[1];
    if (path == 0) {
      s.clip.clear();
    } else {
      const std::string one =
          std::string(options & SCP_WINDING ? "winding" : "alternate") + (options & SCP_EXCL ? ", excluded" : "");
      // Without SCP_AND the new path replaces the list; with it the path joins those in force.
      // "winding" followed by an excluded alternate path under SCP_AND prints as "2: winding;
      // alternate, excluded".
      if (!(options & SCP_AND)) s.clip.clear();
      s.clip.push_back(one);
      s.finished_path = false;
    }
    set("clip paths");
  }
}

// Calls on the line itself stay unfolded, so the result is the state before they act. The
// reference may dangle once a later call to at adds a space, so use or copy it first.
const State& StateFold::at(size_t line) {
  while (next_ < trace_.calls.size() && trace_.calls[next_].line < line) apply(trace_.calls[next_++]);
  // The space the call on `line` works on, where it names one.
  for (size_t i = next_; i < trace_.calls.size() && trace_.calls[i].line == line; ++i) {
    const Call& c = trace_.calls[i];
    if (uses_kind(c.name) == Kind::Space) return space_for(c);
  }
  return current_ ? spaces_[current_ - 1] : none_;
}

// Every state gives the same rows in the same order, whatever is set, so two results can be
// compared index by index.
std::vector<Item> items(const State& s) {
  auto at = [&](const char* name) {
    const auto i = s.set_at.find(name);
    return i == s.set_at.end() ? size_t(0) : i->second;
  };
  auto named = [&](const char* name, const std::string& value) {
    const auto i = s.named.find(name);
    return i == s.named.end() ? value : value + " " + i->second;
  };
  auto num = [](long v) { return std::to_string(v); };
  std::vector<Item> out;
  auto add = [&](const char* name, const std::string& value) { out.push_back({name, value, at(name)}); };
  add("character box", "(" + fixed(s.char_box.cx) + "," + fixed(s.char_box.cy) + ")");
  add("character shear", point(s.char_shear));
  add("character angle", point(s.char_angle));
  add("character extra", fixed(s.char_extra));
  add("break extra", fixed(s.char_break_extra));
  std::string font = num(s.charset);
  if (s.charset == LCID_DEFAULT) {
    font += " (the default font)";
  } else if (const auto f = s.fonts.find(s.charset); f != s.fonts.end()) {
    font += " " + face(f->second.szFacename);
  }
  add("font", font);
  add("colour", named("colour", s.color == CLR_DEFAULT ? "-3 CLR_DEFAULT" : num(s.color)));
  // Rows like this one have no setting call in apply, so their value is fixed and their line is 0.
  out.push_back({"background colour", "0 CLR_BACKGROUND (no call sets it)", 0});
  out.push_back({"mixes", "overpaint (no call sets them)", 0});
  add("pattern", named("pattern", s.pattern == PATSYM_DEFAULT ? "0 PATSYM_DEFAULT" : num(s.pattern)));
  add("line width", fixed(s.line_width));
  out.push_back({"line type", "solid (no call sets it)", 0});
  add("line end", named("line end", s.line_end == LINEEND_DEFAULT ? "0 LINEEND_DEFAULT" : num(s.line_end)));
  add("line join", named("line join", s.line_join == LINEJOIN_DEFAULT ? "0 LINEJOIN_DEFAULT" : num(s.line_join)));
  add("geometric line width", num(s.line_width_geom));
  add("current position", s.position                           ? point(*s.position)
                          : s.set_at.count("current position") ? "after the string (the trace gives no end)"
                                                               : "(0,0)");
  add("path bracket", s.in_path ? "open" : s.finished_path ? "closed, path 1 ready" : "none");
  std::string clip;
  for (const std::string& c : s.clip) clip += (clip.empty() ? "" : "; ") + c;
  add("clip paths", clip.empty() ? "none" : std::to_string(s.clip.size()) + ": " + clip);
  return out;
}

std::string describe(const std::vector<Item>& items) {
  std::string out;
  for (const Item& i : items) {
    // The name padded to 22 columns, then the value, whole however long.
    out += i.name + std::string(i.name.size() < 22 ? 22 - i.name.size() : 0, ' ') + " " + i.value;
    if (i.set_at) out += "  (line " + std::to_string(i.set_at) + ")";
    out += "\n";
  }
  return out;
}

}  // namespace replay
