/*
 * Makes the calls of a trace again, in order, and sets what each returns, written the trace's way,
 * beside what the trace recorded. run passes a call to play, which looks up its row in the table,
 * turns its handle reference into a handle of this process and hands both to the play_ function of
 * that name. Those functions keep the handles they make and note open spaces, paths and windows,
 * which later calls and finish rely on. finish belongs after run: it ends what the trace left open
 * and lets the message loop run out, so that the picture gets written.
 */
#include "replay/player.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "calls/calls.h"
#include "replay/format.h"

namespace replay {
namespace {

// The replay's window procedure: the calls the program's made are lines of
// the trace of their own, so it does nothing.
MRESULT EXPENTRY quiet_procedure(HWND, ULONG, MPARAM, MPARAM) { return 0; }

// A handle that names nothing: kind bits no table uses.
constexpr ULONG kUnknownHandle = 0xFFFFFFFF;

std::string flag(long r) { return std::to_string(r); }
// Handles are compared only as made or not made, so the values they have in this process do not
// matter.
std::string made(ULONG h) { return h ? "1" : "0"; }

// The first `n` blank-separated tokens of s (all of it for n = 0).
std::string leading(const std::string& s, size_t n) {
  // leading("1 [5] [x]", 2) gives "1 [5]"; a text with fewer tokens than asked for comes back
  // whole.
  if (n == 0) return s;
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    at = s.find(' ', at);
    if (at == std::string::npos) return s;
    ++at;
  }
  return s.substr(0, at - 1);
}

// The record (NAME{...}) of s that holds offset i, as [from, to), or an
// empty range when i lies outside any; quotes and escapes are skipped.
std::pair<size_t, size_t> record_around(const std::string& s, size_t i) {
  // from is the start of the latest token outside any braces, and braces the depth of nesting. In
  // "1 QMSG{5,0}" offset 7 lies in the record [2, 11).
  size_t from = 0, braces = 0;
  bool quoted = false;
  for (size_t k = 0; k < s.size(); ++k) {
    const char c = s[k];
    if (quoted && c == '\\') {
      // Steps over the character after a backslash, so that an escaped quote does not end the
      // string.
      ++k;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && c == ' ' && braces == 0) {
      // A blank outside braces at or past i ends the token that holds i before any record closed
      // round it.
      if (k >= i) break;
      from = k + 1;
    } else if (!quoted && c == '{') {
      ++braces;
    } else if (!quoted && c == '}' && braces > 0 && --braces == 0 && k >= i) {
      return {from, k + 1};
    }
  }
  return {0, 0};
}

// Both texts from the item where they first differ, cut short; a record
// that differs is quoted whole.
std::pair<std::string, std::string> where_they_differ(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  const auto [ra, rb] = std::pair{record_around(a, i), record_around(b, i)};
  // The texts are alike up to i, so records that start at the same offset are the same item in
  // both and can be shown side by side.
  if (ra.second > ra.first && rb.second > rb.first && ra.first == rb.first)
    return {a.substr(ra.first, ra.second - ra.first), b.substr(rb.first, rb.second - rb.first)};
  while (i > 0 && a[i - 1] != ' ' && a[i - 1] != ',') --i;
  // For "1 (10,20)" against "1 (10,25)" the texts part at offset 7, and the loop above goes back
  // to 6, the start of the 20. The comma before it follows a digit and not a ')', so this is the
  // second half of a point, and i moves to the '(' at 2 to show both coordinates.
  if (i > 0 && a[i - 1] == ',' && i > 1 && a[i - 2] != ')') {
    // inside a point: from the point's opening parenthesis
    const size_t open = a.rfind('(', i);
    if (open != std::string::npos && a.find(')', open) >= i) i = open;
  }
  // Three items at most (points, numbers), or 40 characters.
  auto cut = [&](const std::string& s) {
    // i started as the length the texts share and has only moved down since, so it lies within
    // either text.
    std::string part = i > 0 ? s.substr(i) : s;
    int depth = 0, items = 0;
    for (size_t k = 0; k < part.size(); ++k) {
      const char c = part[k];
      if (c == '(' || c == '{') ++depth;
      if (c == ')' || c == '}') --depth;
      // Commas inside parentheses or braces do not count, so a point is one item: "1,2,3,4"
      // becomes "1,2,3...", while "(1,2),(3,4)" stays whole.
      if (c == ',' && depth == 0 && ++items == 3) return part.substr(0, k) + "...";
      // Cuts only when character 40 lies outside brackets; a point or record is not broken off in
      // the middle.
      if (k == 40 && depth == 0) return part.substr(0, k) + "...";
    }
    // One text may simply end where the other goes on.
    return part.empty() ? std::string("nothing more") : part;
  };
  return {cut(a), cut(b)};
}

// A name the table lacks counts as not drawing.
bool draws(const std::string& name) {
  const tl::calls::Call* c = tl::calls::find(name);
  return c && c->draws;
}

}  // namespace

// Turns the trace's way of naming a handle into a handle of this process. Ordinals count from 1
// within their kind, so ordinal 1 is element 0 of that kind's list. This must run before the call
// is played, as a call that makes a handle adds to the lists.
ULONG Player::handle(const Call& c) const {
  switch (c.handle.form) {
    case HandleRef::Form::Null: return NULLHANDLE;
    case HandleRef::Form::Desktop: return HWND_DESKTOP;
    case HandleRef::Form::Unknown: return kUnknownHandle;
    case HandleRef::Form::Ordinal: return handles_[int(c.handle.kind)][c.handle.ordinal - 1];
    case HandleRef::Form::Latest: break;
  }
  // The latest handle of the kind, or null when there is none yet. Kind::None is answered before
  // the list is looked up.
  if (c.handle.kind == Kind::None) return NULLHANDLE;
  const std::vector<ULONG>& own = handles_[int(c.handle.kind)];
  return own.empty() ? NULLHANDLE : own.back();
}

namespace {
// Null when the call has no such point, and the library is then handed a null pointer too.
const POINTL* pt(const Call& c, size_t i) { return c.has_pts && i < c.pts.size() ? &c.pts[i] : nullptr; }
// A number the call does not have reads as 0, so the callers index without checking.
LONG n(const Call& c, size_t i) { return i < c.n.size() ? LONG(c.n[i]) : 0; }
}  // namespace

std::string Player::play_WinInitialize(const Call& c, ULONG, size_t*) {
  HAB hab = WinInitialize(ULONG(n(c, 0)));
  // The call's own c.made decides whether the handle is kept, not the result here, so the count of
  // ordinals does not hang on how this run went. The other calls that make handles follow the same
  // rule.
  if (c.made) keep(Kind::Anchor, hab);
  return made(hab);
}

std::string Player::play_WinTerminate(const Call&, ULONG h, size_t*) {
  const BOOL r = WinTerminate(h);
  // Once true it stays true: a later call that fails does not undo the one that succeeded.
  terminated_ = terminated_ || r;
  return flag(r);
}

std::string Player::play_WinCreateMsgQueue(const Call& c, ULONG h, size_t*) {
  HMQ q = WinCreateMsgQueue(h, n(c, 0));
  if (c.made) keep(Kind::Queue, q);
  return made(q);
}

std::string Player::play_WinDestroyMsgQueue(const Call&, ULONG h, size_t*) {
  const BOOL r = WinDestroyMsgQueue(h);
  queue_gone_ = queue_gone_ || r;
  return flag(r);
}

std::string Player::play_WinRegisterClass(const Call& c, ULONG h, size_t*) {
  return flag(WinRegisterClass(h, c.text.c_str(), quiet_procedure, ULONG(n(c, 0)), ULONG(n(c, 1))));
}

std::string Player::play_WinCreateStdWindow(const Call& c, ULONG, size_t*) {
  // A copy, because the library takes the flags by pointer and the trace's call is const.
  ULONG flags = ULONG(n(c, 1));
  HWND client = NULLHANDLE;
  HWND frame =
      WinCreateStdWindow(HWND_DESKTOP, ULONG(n(c, 0)), &flags, c.text_null ? nullptr : c.text.c_str(),
                         c.text2_null ? nullptr : c.text2.c_str(), ULONG(n(c, 2)), NULLHANDLE, ULONG(n(c, 3)), &client);
  // A new window starts a new life: without clearing both flags, finish would take it for
  // destroyed, or its loop for ended, because of an earlier window.
  if (c.made) {
    keep(Kind::Frame, frame);
    keep(Kind::Client, client);
    destroyed_ = false;
    loop_over_ = false;
  }
  return made(frame);
}

std::string Player::play_WinDestroyWindow(const Call&, ULONG h, size_t*) {
  const BOOL r = WinDestroyWindow(h);
  destroyed_ = destroyed_ || r;
  return flag(r);
}

std::string Player::play_WinGetMsg(const Call& c, ULONG h, size_t*) {
  // A paint at the size of the one before came of the client's own
  // invalidation or of the server's exposures, which an off-screen replay
  // has none of: the part it was for is made to need painting again. A
  // paint at a new size follows the resize, as the library's own does.
  const std::string paint = "1 QMSG{" + std::to_string(WM_PAINT) + ",";
  const std::vector<ULONG>& clients = handles_[int(Kind::Client)];
  if (c.returned.rfind(paint, 0) == 0 && !c.paint_size && !clients.empty()) {
    // No region listed means the whole window, which a null rectangle asks for.
    if (c.paint_region.empty()) WinInvalidateRect(clients.back(), nullptr, FALSE);
    for (const RECTL& r : c.paint_region) WinInvalidateRect(clients.back(), &r, FALSE);
  }
  QMSG q{};
  const BOOL r = WinGetMsg(h, &q, NULLHANDLE, ULONG(n(c, 0)), ULONG(n(c, 1)));
  // WinGetMsg returns FALSE on WM_QUIT. finish must then not enter the loop again, as the message
  // that ends it has been taken.
  if (!r) loop_over_ = true;
  return flag(r) + " " + qmsg(q);
}

std::string Player::play_WinDispatchMsg(const Call& c, ULONG h, size_t*) {
  // has_pts tells here, as in several calls below, whether the pointer argument was given, not
  // only whether there are points.
  if (!c.has_pts) return flag(LONG(WinDispatchMsg(anchor(), nullptr)));
  QMSG q = c.qmsg;
  // The other fields are the trace's, but the window must be this process's own.
  q.hwnd = h;
  return flag(LONG(WinDispatchMsg(anchor(), &q)));
}

std::string Player::play_WinPostMsg(const Call& c, ULONG h, size_t*) {
  return flag(WinPostMsg(h, ULONG(n(c, 0)), MPARAM(n(c, 1)), MPARAM(n(c, 2))));
}

std::string Player::play_WinSendMsg(const Call& c, ULONG h, size_t*) {
  return flag(LONG(WinSendMsg(h, ULONG(n(c, 0)), MPARAM(n(c, 1)), MPARAM(n(c, 2)))));
}

std::string Player::play_WinDefWindowProc(const Call& c, ULONG h, size_t*) {
  return flag(LONG(WinDefWindowProc(h, ULONG(n(c, 0)), MPARAM(n(c, 1)), MPARAM(n(c, 2)))));
}

std::string Player::play_WinBeginPaint(const Call& c, ULONG h, size_t*) {
  // A space the caller passed is replaced by a handle that names nothing; without one, null is
  // passed.
  HPS ps = WinBeginPaint(h, c.given_ps ? kUnknownHandle : NULLHANDLE, nullptr);
  if (c.made) keep(Kind::Space, ps);
  // Remembered so that finish can end a paint the trace leaves open, for instance when the run
  // stops early at until_.
  if (ps) painting_ = ps;
  return made(ps);
}

std::string Player::play_WinEndPaint(const Call&, ULONG h, size_t*) {
  const BOOL r = WinEndPaint(h);
  // Ending some other space leaves the remembered one open.
  if (r && h == painting_) painting_ = NULLHANDLE;
  return flag(r);
}

std::string Player::play_WinGetPS(const Call& c, ULONG h, size_t*) {
  HPS ps = WinGetPS(h);
  if (c.made) keep(Kind::Space, ps);
  if (ps) other_ps_ = ps;
  return made(ps);
}

std::string Player::play_WinReleasePS(const Call&, ULONG h, size_t*) {
  const BOOL r = WinReleasePS(h);
  if (r && h == other_ps_) other_ps_ = NULLHANDLE;
  return flag(r);
}

std::string Player::play_WinInvalidateRect(const Call& c, ULONG h, size_t*) {
  return flag(WinInvalidateRect(h, c.rect_null ? nullptr : &c.rect, FALSE));
}

std::string Player::play_WinQueryAnchorBlock(const Call&, ULONG h, size_t*) { return made(WinQueryAnchorBlock(h)); }

std::string Player::play_GpiErase(const Call&, ULONG h, size_t*) { return flag(GpiErase(h)); }

std::string Player::play_GpiQueryDevice(const Call& c, ULONG h, size_t*) {
  HDC dc = GpiQueryDevice(h);
  if (c.made) keep(Kind::Device, dc);
  return made(dc);
}

std::string Player::play_DevQueryCaps(const Call& c, ULONG h, size_t*) {
  // A count of zero or less makes an empty list and a null pointer, while the count itself is
  // passed on unchanged.
  std::vector<LONG> caps(size_t(std::max(n(c, 1), LONG(0))));
  const BOOL r = DevQueryCaps(h, n(c, 0), n(c, 1), caps.empty() ? nullptr : caps.data());
  // The values are written only after success; a failed call is shown by its flag alone.
  return r ? flag(r) + " " + longs(caps.data(), n(c, 1)) : flag(r);
}

std::string Player::play_GpiConvert(const Call& c, ULONG h, size_t*) {
  // GpiConvert writes its results over its input, so it works on a copy and the trace's points
  // stay as they were.
  std::vector<POINTL> p = c.pts;
  const BOOL r = GpiConvert(h, n(c, 0), n(c, 1), n(c, 2), c.has_pts && !p.empty() ? p.data() : nullptr);
  return r ? flag(r) + " " + points(p.data(), n(c, 2)) : flag(r);
}

std::string Player::play_GpiCreateLogFont(const Call& c, ULONG h, size_t*) {
  return flag(GpiCreateLogFont(h, nullptr, n(c, 0), c.has_pts ? &c.fattrs : nullptr));
}

std::string Player::play_GpiSetCharSet(const Call& c, ULONG h, size_t*) { return flag(GpiSetCharSet(h, n(c, 0))); }

std::string Player::play_GpiDeleteSetId(const Call& c, ULONG h, size_t*) { return flag(GpiDeleteSetId(h, n(c, 0))); }

std::string Player::play_GpiQueryFontMetrics(const Call& c, ULONG h, size_t* compare) {
  FONTMETRICS fm{};
  const BOOL r = GpiQueryFontMetrics(h, n(c, 0), &fm);
  // A shorter record than the whole leaves fields the trace shows unknown.
  if (size_t(std::max(n(c, 0), LONG(0))) < sizeof fm) *compare = 1;
  return r ? flag(r) + " " + metrics(fm) : flag(r);
}

std::string Player::play_GpiQueryFonts(const Call& c, ULONG h, size_t* compare) {
  const LONG options = n(c, 0);
  // With a count pointer the numbers are options, count, length; without one they are options,
  // length, so the length moves up a place.
  LONG wanted = c.has_pts ? n(c, 1) : 0;
  const LONG length = c.has_pts ? n(c, 2) : n(c, 1);
  const size_t bytes = size_t(std::max(wanted, LONG(0))) * size_t(std::max(length, LONG(0)));
  // The extra record makes up for the remainder the division drops, and gives the call a real
  // buffer even when no bytes are asked for.
  std::vector<FONTMETRICS> records(bytes / sizeof(FONTMETRICS) + 1);
  const LONG r = GpiQueryFonts(h, ULONG(options), c.text_null ? nullptr : c.text.c_str(), c.has_pts ? &wanted : nullptr,
                               length, records.data());
  std::string s = flag(r);
  if (r == GPI_ALTERROR) return s;
  // wanted was passed by pointer, so this is the count as the call left it.
  s += " [" + std::to_string(wanted) + "]";
  // Records shorter than FONTMETRICS cannot be written out in full, so only the result and the
  // count, the first two tokens, are compared.
  if (size_t(length) < sizeof(FONTMETRICS)) {
    *compare = 2;
    return s;
  }
  std::string listed;
  const char* base = reinterpret_cast<const char*>(records.data());
  // Records lie length bytes apart, which may be more than sizeof(FONTMETRICS). Copying each one
  // out avoids reading a record at an address not aligned for it.
  for (LONG i = 0; i < wanted; ++i) {
    FONTMETRICS m;
    std::memcpy(&m, base + size_t(i) * size_t(length), sizeof m);
    listed += (i ? "," : "") + font_record(m);
  }
  if (wanted > 0) s += " [" + listed + "]";
  return s;
}

std::string Player::play_GpiQueryFontAction(const Call& c, ULONG h, size_t*) {
  return flag(GpiQueryFontAction(h, ULONG(n(c, 0))));
}

std::string Player::play_GpiSetCharBox(const Call& c, ULONG h, size_t*) {
  const SIZEF box{c.fx.size() > 0 ? c.fx[0] : 0, c.fx.size() > 1 ? c.fx[1] : 0};
  return flag(GpiSetCharBox(h, c.has_pts ? &box : nullptr));
}

std::string Player::play_GpiSetCharShear(const Call& c, ULONG h, size_t*) { return flag(GpiSetCharShear(h, pt(c, 0))); }

std::string Player::play_GpiSetCharAngle(const Call& c, ULONG h, size_t*) {
  const POINTL* p = pt(c, 0);
  // GRADIENTL is a type of its own, so the point is copied field by field; without a point the
  // call gets null, not a zero angle.
  const GRADIENTL g{p ? p->x : 0, p ? p->y : 0};
  return flag(GpiSetCharAngle(h, p ? &g : nullptr));
}

std::string Player::play_GpiSetCharExtra(const Call& c, ULONG h, size_t*) { return flag(GpiSetCharExtra(h, c.fx[0])); }

std::string Player::play_GpiSetCharBreakExtra(const Call& c, ULONG h, size_t*) {
  return flag(GpiSetCharBreakExtra(h, c.fx[0]));
}

std::string Player::play_GpiQueryTextBox(const Call& c, ULONG h, size_t*) {
  // Room for at least TXTBOX_COUNT points, even when fewer are asked for; only the number asked
  // for is written out below.
  std::vector<POINTL> box(size_t(std::max(n(c, 1), LONG(TXTBOX_COUNT))));
  const BOOL r = GpiQueryTextBox(h, n(c, 0), c.text_null ? nullptr : c.text.data(), n(c, 1), box.data());
  return r ? flag(r) + " " + points(box.data(), n(c, 1)) : flag(r);
}

std::string Player::play_GpiCharStringAt(const Call& c, ULONG h, size_t*) {
  return flag(GpiCharStringAt(h, pt(c, 0), n(c, 0), c.text_null ? nullptr : c.text.data()));
}

std::string Player::play_GpiSetColor(const Call& c, ULONG h, size_t*) { return flag(GpiSetColor(h, n(c, 0))); }

std::string Player::play_GpiSetPattern(const Call& c, ULONG h, size_t*) { return flag(GpiSetPattern(h, n(c, 0))); }

std::string Player::play_GpiSetLineWidth(const Call& c, ULONG h, size_t*) { return flag(GpiSetLineWidth(h, c.fx[0])); }

std::string Player::play_GpiSetLineWidthGeom(const Call& c, ULONG h, size_t*) {
  return flag(GpiSetLineWidthGeom(h, n(c, 0)));
}

std::string Player::play_GpiSetLineEnd(const Call& c, ULONG h, size_t*) { return flag(GpiSetLineEnd(h, n(c, 0))); }

std::string Player::play_GpiSetLineJoin(const Call& c, ULONG h, size_t*) { return flag(GpiSetLineJoin(h, n(c, 0))); }

std::string Player::play_GpiMove(const Call& c, ULONG h, size_t*) { return flag(GpiMove(h, pt(c, 0))); }

std::string Player::play_GpiLine(const Call& c, ULONG h, size_t*) { return flag(GpiLine(h, pt(c, 0))); }

std::string Player::play_GpiPolySpline(const Call& c, ULONG h, size_t*) {
  return flag(GpiPolySpline(h, n(c, 0), c.has_pts ? c.pts.data() : nullptr));
}

std::string Player::play_GpiBox(const Call& c, ULONG h, size_t*) {
  return flag(GpiBox(h, n(c, 0), pt(c, 0), n(c, 1), n(c, 2)));
}

std::string Player::play_GpiBeginPath(const Call& c, ULONG h, size_t*) {
  const BOOL r = GpiBeginPath(h, n(c, 0));
  // run reads this flag to hold back on_draw_ while a path is being built. A failed second begin
  // leaves the open path open.
  in_path_ = in_path_ || r;
  return flag(r);
}

std::string Player::play_GpiEndPath(const Call&, ULONG h, size_t*) {
  const BOOL r = GpiEndPath(h);
  // A failed end changes nothing, so drawing calls still count as part of the path.
  if (r) in_path_ = false;
  return flag(r);
}

std::string Player::play_GpiOutlinePath(const Call& c, ULONG h, size_t*) {
  return flag(GpiOutlinePath(h, n(c, 0), n(c, 1)));
}

std::string Player::play_GpiFillPath(const Call& c, ULONG h, size_t*) { return flag(GpiFillPath(h, n(c, 0), n(c, 1))); }

std::string Player::play_GpiStrokePath(const Call& c, ULONG h, size_t*) {
  return flag(GpiStrokePath(h, n(c, 0), ULONG(n(c, 1))));
}

std::string Player::play_GpiModifyPath(const Call& c, ULONG h, size_t*) {
  return flag(GpiModifyPath(h, n(c, 0), n(c, 1)));
}

std::string Player::play_GpiSetClipPath(const Call& c, ULONG h, size_t*) {
  return flag(GpiSetClipPath(h, n(c, 0), n(c, 1)));
}

std::string Player::play(const Call& c, size_t* compare) {
  // One function a call of the table (calls/calls.def): a call the table
  // gains does not build until the replay makes it.
  using Play = std::string (Player::*)(const Call&, ULONG, size_t*);
  // Built from the same rows as the table, in their order, because play picks the function by
  // row->id; the two orders must agree.
  static const Play kPlay[] = {
#define TL_CALL(name, type, uses, makes, args, draws) &Player::play_##name,
#include "calls/calls.def"
  };
  *compare = 0;
  const tl::calls::Call* row = tl::calls::find(c.name);
  if (!row) return "?";  // the reader knows no other call
  return (this->*kPlay[size_t(row->id)])(c, handle(c), compare);
}

// Plays the calls up to and including line until_, where 0 means no limit. Returns false only when
// the difference callback asks to stop; calls that differ do not by themselves make it fail.
bool Player::run() {
  for (const Call& c : trace_.calls) {
    if (until_ && c.line > until_) break;
    size_t compare = 0;
    // Settled before the call is made, since playing it may open or close a path. Inside a path a
    // drawing call only adds to the path and gives no step.
    const bool drew = draws(c.name) && !in_path_;
    const std::string got = play(c, &compare);
    // Comes after the call, so that its effect is there to be recorded, and before the comparison,
    // so that a call that returns something else still gets its step.
    if (drew && on_draw_) on_draw_(c);
    // Both texts are cut to the same number of tokens; compare is 0 for most calls, which keeps
    // them whole, and 1 compares the flag alone.
    const std::string want = leading(c.returned, compare), mine = leading(got, compare);
    if (mine == want) continue;
    // Only the first difference is reported, as those after it may just follow from it; the rest
    // are counted.
    if (++differences_ > 1 || !on_difference_) continue;
    const auto [a, b] = where_they_differ(mine, want);
    const Difference d{
        c.line, "line " + std::to_string(c.line) + ": " + c.name + " returned " + a + " where the trace says " + b};
    if (!on_difference_(d)) return false;
  }
  return true;
}

// Ends the replay the way a program would, in the order spaces, loop, window, queue, anchor,
// leaving out what the trace has already done. It does nothing once the anchor is terminated.
void Player::finish() {
  if (terminated_) return;
  const HAB hab = anchor();
  if (painting_) WinEndPaint(painting_);
  if (other_ps_) WinReleasePS(other_ps_);
  painting_ = other_ps_ = NULLHANDLE;
  if (made_window() && !destroyed_) {
    // The program's loop: paint requests validated with nothing drawn,
    // a close request closes. The library writes its picture when idle.
    QMSG q{};
    // loop_over_ is tested first: a loop that has already had its WM_QUIT could otherwise wait for
    // a message that does not come.
    while (!loop_over_ && WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
      if (q.msg == WM_PAINT || q.msg == WM_CLOSE) WinDefWindowProc(q.hwnd, q.msg, q.mp1, q.mp2);
    }
    loop_over_ = true;
    WinDestroyWindow(handles_[int(Kind::Frame)].back());
    destroyed_ = true;
  }
  // The queue goes after the window and before the anchor it was made under.
  if (!queue_gone_ && !handles_[int(Kind::Queue)].empty()) WinDestroyMsgQueue(handles_[int(Kind::Queue)].back());
  queue_gone_ = true;
  if (hab) WinTerminate(hab);
  // Makes a second call of finish return at once.
  terminated_ = true;
}

}  // namespace replay
