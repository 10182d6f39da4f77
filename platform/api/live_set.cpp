/*
 * Turns the parsed setting into one typed value and hands it out in place of the first argument of
 * one numbered call. The first live_state() builds the Live object, whose constructor checks the
 * setting and ends the process on one it cannot take; check_live_set() exists to make that happen
 * early. After that each live function gives hits() the call's id and its argument as text, and
 * hits() counts the call and says whether to substitute. The counts live in that one object, so an
 * argument must pass through here once per call or the numbering drifts.
 */
#include "api/live_set.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "calls/format.h"
#include "core/fatal.h"
#include "core/runtime.h"
#include "core/settings.h"

namespace tl::api {
namespace {

using calls::Id;

// The calls that can be changed, and the kind of their first argument.
constexpr Id kLive[] = {
    Id::GpiSetCharBox,   Id::GpiSetCharShear, Id::GpiSetCharAngle, Id::GpiSetCharExtra, Id::GpiSetCharBreakExtra,
    Id::GpiCharStringAt, Id::GpiSetColor,     Id::GpiSetPattern,   Id::GpiSetLineWidth, Id::GpiSetLineWidthGeom,
    Id::GpiSetLineEnd,   Id::GpiSetLineJoin,  Id::GpiMove,         Id::GpiLine};

// A whole number of LONG's range with an optional sign.
bool whole(const std::string& s, LONG* v) {
  // strtoll alone would stop quietly at trailing text and turn an empty string into 0, so the last
  // character must be a digit.
  if (s.empty() || !std::isdigit(static_cast<unsigned char>(s.back()))) return false;
  char* end = nullptr;
  const long long n = std::strtoll(s.c_str(), &end, 10);
  // An overlong number is clamped by strtoll to the ends of long long, so this range test refuses
  // it too and errno need not be read.
  if (*end != '\0' || n < INT32_MIN || n > INT32_MAX) return false;
  *v = LONG(n);
  return true;
}

bool decimal(const std::string& s, FIXED* v) {
  // Keeps out forms strtod would accept: exponents, hex, "inf", "nan" and leading blanks. A lone
  // "." or "-" passes here, but strtod then converts nothing and the test of *end refuses it.
  if (s.empty() || s.find_first_not_of("+-0123456789.") != std::string::npos) return false;
  char* end = nullptr;
  const double d = std::strtod(s.c_str(), &end);
  if (*end != '\0' || d < -32768 || d >= 32768) return false;
  *v = calls::read_fixed(s);
  return true;
}

// "(a,b)" split in two.
bool pair(const std::string& s, std::string* a, std::string* b) {
  // "(40,40)" has its comma at 3 and size 7, giving substr(1, 2) and substr(4, 2), both "40".
  // "(1,2,3)" splits at the first comma, and the "2,3" left over is refused by whole() or
  // decimal().
  const size_t comma = s.find(',');
  if (s.size() < 5 || s.front() != '(' || s.back() != ')' || comma == std::string::npos) return false;
  *a = s.substr(1, comma - 1);
  *b = s.substr(comma + 1, s.size() - comma - 2);
  return true;
}

struct Live {
  const CallSet& want = settings().set;
  const calls::Call* call = nullptr;
  std::vector<long> counts = std::vector<long>(size_t(Id::Count), 0);
  bool applied = false;
  // The value, read as the argument's kind takes it.
  LONG l = 0;
  // Kind F fills a, kind B fills a and b, kind P fills p; the rest stay zero.
  FIXED a = 0, b = 0;
  POINTL p{};

  Live() {
    if (want.call.empty()) return;
    call = calls::find(want.call);
    if (!call) {
      std::vector<std::string> names;
      for (const calls::Call& c : calls::all()) names.push_back(c.name);
      const std::string near = calls::nearest(want.call, names);
      fatal("TYPELAB_SET: '" + want.call + "' is no call of the platform library" +
            (near.empty() ? "" : ": did you mean " + near + "?"));
    }
    // Must come before args.front(), which needs a call that has arguments.
    bool can = false;
    for (Id id : kLive) can = can || id == call->id;
    if (!can) fatal("TYPELAB_SET: " + want.call + " is not among the calls that can be changed while a program runs");
    if (want.argument != 1)
      fatal("TYPELAB_SET: only the first argument of " + want.call + " can be changed, not argument " +
            std::to_string(want.argument));
    const calls::Arg& arg = call->args.front();
    std::string x, y;
    bool ok = false;
    std::string kind;
    switch (arg.kind) {
      case 'L': {
        kind = arg.set ? "a whole number or a constant it takes" : "a whole number";
        long named = 0;
        ok = whole(want.value, &l) || (arg.set && calls::value_of(*arg.set, want.value, &named));
        // A number wins over a constant's name; only when whole() fails does the looked-up value
        // go into l.
        if (ok && !whole(want.value, &l)) l = LONG(named);
        break;
      }
      case 'F':
        kind = "a number";
        ok = decimal(want.value, &a);
        break;
      case 'B':
        kind = "a pair of numbers (a,b)";
        ok = pair(want.value, &x, &y) && decimal(x, &a) && decimal(y, &b);
        break;
      case 'P':
        kind = "a point of whole numbers (x,y)";
        ok = pair(want.value, &x, &y) && whole(x, &p.x) && whole(y, &p.y);
        break;
    }
    if (!ok) fatal("TYPELAB_SET: " + want.call + " takes " + kind + " there, got '" + want.value + "'");
  }

  ~Live() {
    if (call && !applied)
      warn("warning: TYPELAB_SET: the run made " + std::to_string(counts[size_t(call->id)]) + " " + want.call +
           " calls, none numbered " + std::to_string(want.number));
  }

  // Whether this call of id is the one to change; counts it.
  bool hits(Id id, trace::Line& t, const std::string& was) {
    if (!call) return false;
    // The count goes up whatever the outcome. With number 2, a call's first use gives 1 and
    // passes, its second hits, its third passes again; another call reaching 2 fails on the id.
    const bool hit = ++counts[size_t(id)] == want.number && id == call->id;
    if (hit) {
      applied = true;
      t.replaced(was);
    }
    return hit;
  }
};

Live& live_state() { return Runtime::get().use<Live>(); }

}  // namespace

void check_live_set() { live_state(); }

const POINTL* live(Id id, trace::Line& t, const POINTL* p, POINTL* copy) {
  Live& s = live_state();
  if (!s.call) return p;
  // hits() runs before the null test, so a null argument still takes its number and is marked in
  // the trace.
  if (!s.hits(id, t, p ? calls::point(*p) : "null") || !p) return p;
  *copy = s.p;
  return copy;
}

const SIZEF* live(Id id, trace::Line& t, const SIZEF* p, SIZEF* copy) {
  Live& s = live_state();
  if (!s.call) return p;
  if (!s.hits(id, t, p ? "(" + calls::fixed(p->cx) + "," + calls::fixed(p->cy) + ")" : "null") || !p) return p;
  *copy = {s.a, s.b};
  return copy;
}

const GRADIENTL* live(Id id, trace::Line& t, const GRADIENTL* p, GRADIENTL* copy) {
  Live& s = live_state();
  if (!s.call) return p;
  if (!s.hits(id, t, p ? calls::point({p->x, p->y}) : "null") || !p) return p;
  *copy = {s.p.x, s.p.y};
  return copy;
}

LONG live_long(Id id, trace::Line& t, LONG v) {
  Live& s = live_state();
  // The text of the old value is built only when a setting exists.
  return s.call && s.hits(id, t, std::to_string(v)) ? s.l : v;
}

FIXED live_fixed(Id id, trace::Line& t, FIXED v) {
  Live& s = live_state();
  return s.call && s.hits(id, t, calls::fixed(v)) ? s.a : v;
}

}  // namespace tl::api
