#include "replay/player.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "replay/format.h"

namespace replay {
namespace {

// The replay's window procedure: the calls the program's made are lines of
// the trace of their own, so it does nothing.
MRESULT EXPENTRY quiet_procedure(HWND, ULONG, MPARAM, MPARAM) { return 0; }

// A handle that names nothing: kind bits no table uses.
constexpr ULONG kUnknownHandle = 0xFFFFFFFF;

std::string flag(long r) { return std::to_string(r); }
std::string made(ULONG h) { return h ? "1" : "0"; }

// The first `n` blank-separated tokens of s (all of it for n = 0).
std::string leading(const std::string& s, size_t n) {
  if (n == 0) return s;
  size_t at = 0;
  for (size_t i = 0; i < n; ++i) {
    at = s.find(' ', at);
    if (at == std::string::npos) return s;
    ++at;
  }
  return s.substr(0, at - 1);
}

// Both texts from the item where they first differ, cut short.
std::pair<std::string, std::string> where_they_differ(const std::string& a, const std::string& b) {
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  while (i > 0 && a[i - 1] != ' ' && a[i - 1] != ',') --i;
  if (i > 0 && a[i - 1] == ',' && i > 1 && a[i - 2] != ')') {
    // inside a point: from the point's opening parenthesis
    const size_t open = a.rfind('(', i);
    if (open != std::string::npos && a.find(')', open) >= i) i = open;
  }
  // Three items at most (points, numbers, records), or 40 characters.
  auto cut = [&](const std::string& s) {
    std::string part = i > 0 ? s.substr(i) : s;
    int depth = 0, items = 0;
    for (size_t k = 0; k < part.size(); ++k) {
      const char c = part[k];
      if (c == '(' || c == '{') ++depth;
      if (c == ')' || c == '}') --depth;
      if (c == ',' && depth == 0 && ++items == 3) return part.substr(0, k) + "...";
      if (k == 40) return part.substr(0, k) + "...";
    }
    return part.empty() ? std::string("nothing more") : part;
  };
  return {cut(a), cut(b)};
}

}  // namespace

bool draws(const std::string& name) {
  return name == "GpiErase" || name == "GpiCharStringAt" || name == "GpiLine" || name == "GpiPolySpline" ||
         name == "GpiBox" || name == "GpiOutlinePath" || name == "GpiFillPath" || name == "GpiStrokePath";
}

ULONG Player::handle(const Call& c) const {
  switch (c.handle.form) {
    case HandleRef::Form::Null: return NULLHANDLE;
    case HandleRef::Form::Desktop: return HWND_DESKTOP;
    case HandleRef::Form::Unknown: return kUnknownHandle;
    case HandleRef::Form::Ordinal: return handles_[int(c.handle.kind)][c.handle.ordinal - 1];
    case HandleRef::Form::Latest: break;
  }
  if (c.handle.kind == Kind::None) return NULLHANDLE;
  const std::vector<ULONG>& own = handles_[int(c.handle.kind)];
  return own.empty() ? NULLHANDLE : own.back();
}

std::string Player::play(const Call& c, size_t* compare) {
  const std::string& f = c.name;
  const ULONG h = handle(c);
  auto pt = [&](size_t i) -> const POINTL* { return c.has_pts && i < c.pts.size() ? &c.pts[i] : nullptr; };
  auto n = [&](size_t i) { return i < c.n.size() ? LONG(c.n[i]) : 0; };
  *compare = 0;

  // Window services.
  if (f == "WinInitialize") {
    HAB hab = WinInitialize(ULONG(n(0)));
    if (c.made) keep(Kind::Anchor, hab);
    return made(hab);
  }
  if (f == "WinTerminate") {
    const BOOL r = WinTerminate(h);
    terminated_ = terminated_ || r;
    return flag(r);
  }
  if (f == "WinCreateMsgQueue") {
    HMQ q = WinCreateMsgQueue(h, n(0));
    if (c.made) keep(Kind::Queue, q);
    return made(q);
  }
  if (f == "WinDestroyMsgQueue") {
    const BOOL r = WinDestroyMsgQueue(h);
    queue_gone_ = queue_gone_ || r;
    return flag(r);
  }
  if (f == "WinRegisterClass")
    return flag(WinRegisterClass(h, c.text.c_str(), quiet_procedure, ULONG(n(1)), ULONG(n(2))));
  if (f == "WinCreateStdWindow") {
    ULONG flags = ULONG(n(1));
    HWND client = NULLHANDLE;
    HWND frame =
        WinCreateStdWindow(HWND_DESKTOP, ULONG(n(0)), &flags, c.text_null ? nullptr : c.text.c_str(),
                           c.text2_null ? nullptr : c.text2.c_str(), ULONG(n(2)), NULLHANDLE, ULONG(n(3)), &client);
    if (c.made) {
      keep(Kind::Frame, frame);
      keep(Kind::Client, client);
      destroyed_ = false;
      loop_over_ = false;
    }
    return made(frame);
  }
  if (f == "WinDestroyWindow") {
    const BOOL r = WinDestroyWindow(h);
    destroyed_ = destroyed_ || r;
    return flag(r);
  }
  if (f == "WinGetMsg") {
    QMSG q{};
    const BOOL r = WinGetMsg(h, &q, NULLHANDLE, ULONG(n(0)), ULONG(n(1)));
    if (!r) loop_over_ = true;
    return flag(r) + " " + qmsg(q);
  }
  if (f == "WinDispatchMsg") {
    if (!c.has_pts) return flag(LONG(WinDispatchMsg(anchor(), nullptr)));
    QMSG q = c.qmsg;
    q.hwnd = h;
    return flag(LONG(WinDispatchMsg(anchor(), &q)));
  }
  if (f == "WinPostMsg") return flag(WinPostMsg(h, ULONG(n(0)), MPARAM(n(1)), MPARAM(n(2))));
  if (f == "WinSendMsg") return flag(LONG(WinSendMsg(h, ULONG(n(0)), MPARAM(n(1)), MPARAM(n(2)))));
  if (f == "WinDefWindowProc") return flag(LONG(WinDefWindowProc(h, ULONG(n(0)), MPARAM(n(1)), MPARAM(n(2)))));
  if (f == "WinBeginPaint") {
    HPS ps = WinBeginPaint(h, c.given_ps ? kUnknownHandle : NULLHANDLE, nullptr);
    if (c.made) keep(Kind::Space, ps);
    if (ps) painting_ = ps;
    return made(ps);
  }
  if (f == "WinEndPaint") {
    const BOOL r = WinEndPaint(h);
    if (r && h == painting_) painting_ = NULLHANDLE;
    return flag(r);
  }
  if (f == "WinGetPS") {
    HPS ps = WinGetPS(h);
    if (c.made) keep(Kind::Space, ps);
    if (ps) other_ps_ = ps;
    return made(ps);
  }
  if (f == "WinReleasePS") {
    const BOOL r = WinReleasePS(h);
    if (r && h == other_ps_) other_ps_ = NULLHANDLE;
    return flag(r);
  }
  if (f == "WinInvalidateRect") return flag(WinInvalidateRect(h, c.rect_null ? nullptr : &c.rect, FALSE));
  if (f == "WinQueryAnchorBlock") return made(WinQueryAnchorBlock(h));

  // The presentation space and its device.
  if (f == "GpiErase") return flag(GpiErase(h));
  if (f == "GpiQueryDevice") {
    HDC dc = GpiQueryDevice(h);
    if (c.made) keep(Kind::Device, dc);
    return made(dc);
  }
  if (f == "DevQueryCaps") {
    std::vector<LONG> caps(size_t(std::max(n(1), LONG(0))));
    const BOOL r = DevQueryCaps(h, n(0), n(1), caps.empty() ? nullptr : caps.data());
    return r ? flag(r) + " " + longs(caps.data(), n(1)) : flag(r);
  }
  if (f == "GpiConvert") {
    std::vector<POINTL> p = c.pts;
    const BOOL r = GpiConvert(h, n(0), n(1), n(2), c.has_pts && !p.empty() ? p.data() : nullptr);
    return r ? flag(r) + " " + points(p.data(), n(2)) : flag(r);
  }

  // Fonts.
  if (f == "GpiCreateLogFont") return flag(GpiCreateLogFont(h, nullptr, n(0), c.has_pts ? &c.fattrs : nullptr));
  if (f == "GpiSetCharSet") return flag(GpiSetCharSet(h, n(0)));
  if (f == "GpiDeleteSetId") return flag(GpiDeleteSetId(h, n(0)));
  if (f == "GpiQueryFontMetrics") {
    FONTMETRICS fm{};
    const BOOL r = GpiQueryFontMetrics(h, n(0), &fm);
    // A shorter record than the whole leaves fields the trace shows unknown.
    if (size_t(std::max(n(0), LONG(0))) < sizeof fm) *compare = 1;
    return r ? flag(r) + " " + metrics(fm) : flag(r);
  }
  if (f == "GpiQueryFonts") {
    const LONG options = n(0);
    LONG wanted = c.has_pts ? n(1) : 0;
    const LONG length = c.has_pts ? n(2) : n(1);
    const size_t bytes = size_t(std::max(wanted, LONG(0))) * size_t(std::max(length, LONG(0)));
    std::vector<FONTMETRICS> records(bytes / sizeof(FONTMETRICS) + 1);
    const LONG r = GpiQueryFonts(h, ULONG(options), c.text_null ? nullptr : c.text.c_str(),
                                 c.has_pts ? &wanted : nullptr, length, records.data());
    std::string s = flag(r);
    if (r == GPI_ALTERROR) return s;
    s += " [" + std::to_string(wanted) + "]";
    if (size_t(length) < sizeof(FONTMETRICS)) {
      *compare = 2;
      return s;
    }
    std::string listed;
    const char* base = reinterpret_cast<const char*>(records.data());
    for (LONG i = 0; i < wanted; ++i) {
      FONTMETRICS m;
      std::memcpy(&m, base + size_t(i) * size_t(length), sizeof m);
      listed += (i ? "," : "") + font_record(m);
    }
    if (wanted > 0) s += " [" + listed + "]";
    return s;
  }
  if (f == "GpiQueryFontAction") return flag(GpiQueryFontAction(h, ULONG(n(0))));

  // Character attributes and text.
  if (f == "GpiSetCharBox") {
    const SIZEF box{c.fx.size() > 0 ? c.fx[0] : 0, c.fx.size() > 1 ? c.fx[1] : 0};
    return flag(GpiSetCharBox(h, c.has_pts ? &box : nullptr));
  }
  if (f == "GpiSetCharShear") return flag(GpiSetCharShear(h, pt(0)));
  if (f == "GpiSetCharAngle") {
    const POINTL* p = pt(0);
    const GRADIENTL g{p ? p->x : 0, p ? p->y : 0};
    return flag(GpiSetCharAngle(h, p ? &g : nullptr));
  }
  if (f == "GpiSetCharExtra") return flag(GpiSetCharExtra(h, c.fx[0]));
  if (f == "GpiSetCharBreakExtra") return flag(GpiSetCharBreakExtra(h, c.fx[0]));
  if (f == "GpiQueryTextBox") {
    std::vector<POINTL> box(size_t(std::max(n(1), LONG(TXTBOX_COUNT))));
    const BOOL r = GpiQueryTextBox(h, n(0), c.text_null ? nullptr : c.text.data(), n(1), box.data());
    return r ? flag(r) + " " + points(box.data(), n(1)) : flag(r);
  }
  if (f == "GpiCharStringAt") return flag(GpiCharStringAt(h, pt(0), n(0), c.text_null ? nullptr : c.text.data()));

  // Drawing attributes and drawing.
  if (f == "GpiSetColor") return flag(GpiSetColor(h, n(0)));
  if (f == "GpiSetPattern") return flag(GpiSetPattern(h, n(0)));
  if (f == "GpiSetLineWidth") return flag(GpiSetLineWidth(h, c.fx[0]));
  if (f == "GpiSetLineWidthGeom") return flag(GpiSetLineWidthGeom(h, n(0)));
  if (f == "GpiSetLineEnd") return flag(GpiSetLineEnd(h, n(0)));
  if (f == "GpiSetLineJoin") return flag(GpiSetLineJoin(h, n(0)));
  if (f == "GpiMove") return flag(GpiMove(h, pt(0)));
  if (f == "GpiLine") return flag(GpiLine(h, pt(0)));
  if (f == "GpiPolySpline") return flag(GpiPolySpline(h, n(0), c.has_pts ? c.pts.data() : nullptr));
  if (f == "GpiBox") return flag(GpiBox(h, n(0), pt(0), n(1), n(2)));

  // Paths.
  if (f == "GpiBeginPath") {
    const BOOL r = GpiBeginPath(h, n(0));
    in_path_ = in_path_ || r;
    return flag(r);
  }
  if (f == "GpiEndPath") {
    const BOOL r = GpiEndPath(h);
    if (r) in_path_ = false;
    return flag(r);
  }
  if (f == "GpiOutlinePath") return flag(GpiOutlinePath(h, n(0), n(1)));
  if (f == "GpiFillPath") return flag(GpiFillPath(h, n(0), n(1)));
  if (f == "GpiStrokePath") return flag(GpiStrokePath(h, n(0), ULONG(n(1))));
  if (f == "GpiModifyPath") return flag(GpiModifyPath(h, n(0), n(1)));
  if (f == "GpiSetClipPath") return flag(GpiSetClipPath(h, n(0), n(1)));
  return "?";  // the reader knows no other call
}

bool Player::run() {
  for (const Call& c : trace_.calls) {
    if (until_ && c.line > until_) break;
    size_t compare = 0;
    const bool drew = draws(c.name) && !in_path_;
    const std::string got = play(c, &compare);
    if (drew && on_draw_) on_draw_(c);
    const std::string want = leading(c.returned, compare), mine = leading(got, compare);
    if (mine == want) continue;
    if (++differences_ > 1 || !on_difference_) continue;
    const auto [a, b] = where_they_differ(mine, want);
    const Difference d{
        c.line, "line " + std::to_string(c.line) + ": " + c.name + " returned " + a + " where the trace says " + b};
    if (!on_difference_(d)) return false;
  }
  return true;
}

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
    while (!loop_over_ && WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) {
      if (q.msg == WM_PAINT || q.msg == WM_CLOSE) WinDefWindowProc(q.hwnd, q.msg, q.mp1, q.mp2);
    }
    loop_over_ = true;
    WinDestroyWindow(handles_[int(Kind::Frame)].back());
    destroyed_ = true;
  }
  if (!queue_gone_ && !handles_[int(Kind::Queue)].empty()) WinDestroyMsgQueue(handles_[int(Kind::Queue)].back());
  queue_gone_ = true;
  if (hab) WinTerminate(hab);
  terminated_ = true;
}

}  // namespace replay
