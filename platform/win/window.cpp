#include "win/window.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>

#include "core/fatal.h"
#include "core/runtime.h"
#include "core/settings.h"

namespace tl::win {

System& System::get() { return Runtime::get().use<System>(); }

HAB System::current_anchor() const {
  HAB found = NULLHANDLE;
  auto self = std::this_thread::get_id();
  anchors_.each([&](uint32_t h, const Anchor& a) {
    if (!found && a.thread == self) found = h;
  });
  return found;
}

HAB System::initialize() {
  if (!driver_) {
    settings();  // every setting checked before a window is made
    // Under a file-size limit a write past it fails with EFBIG, reported
    // like any failed write (one line, exit code 1, no temporary left)
    // rather than killing the process without a word.
    std::signal(SIGXFSZ, SIG_IGN);
    std::string error;
    driver_ = display::open_from_env(&error);
    // Nothing can be shown: say why and how, and end with a failure code
    // rather than let the program run on as if it had a window.
    if (!driver_) fatal(error);
  }
  auto a = std::make_unique<Anchor>();
  a->thread = std::this_thread::get_id();
  return anchors_.add(std::move(a));
}

std::string System::describe() const {
  if (!driver_) return "";
  const int x = driver_->font_dpi_x(), y = driver_->font_dpi_y();
  const std::string dpi = x == y ? std::to_string(x) : std::to_string(x) + "x" + std::to_string(y);
  return "driver " + driver_->describe() + " dpi " + dpi;
}

bool System::terminate(HAB hab) {
  if (!anchors_.take(hab)) return false;
  bool any = false;
  anchors_.each([&](uint32_t, const Anchor&) { any = true; });
  if (!any) driver_.reset();
  return true;
}

HMQ System::create_queue(HAB hab) {
  Anchor* a = anchors_.get(hab);
  if (!a || a->queue) return NULLHANDLE;
  auto q = std::make_unique<Queue>();
  q->hab = hab;
  a->queue = queues_.add(std::move(q));
  return a->queue;
}

bool System::destroy_queue(HMQ hmq) {
  auto q = queues_.take(hmq);
  if (!q) return false;
  if (Anchor* a = anchors_.get(q->hab)) a->queue = NULLHANDLE;
  return true;
}

bool System::register_class(HAB hab, const std::string& name, PFNWP proc, ULONG style) {
  Anchor* a = anchors_.get(hab);
  if (!a || !proc || name.empty()) return false;
  a->classes[name] = {proc, style};
  return true;
}

gpi::Device System::device(const Window& w) const {
  gpi::Device d;
  d.dpi_x = driver_ ? driver_->font_dpi_x() : 96;
  d.dpi_y = driver_ ? driver_->font_dpi_y() : 96;
  d.width = w.width;
  d.height = w.height;
  d.vector = driver_ && driver_->vector_output();
  return d;
}

HWND System::create_std_window(const std::string& class_name, HWND* client_out) {
  HAB hab = current_anchor();
  Anchor* a = anchors_.get(hab);
  if (!a || !a->queue || !driver_) return NULLHANDLE;
  auto cls = a->classes.find(class_name);
  if (cls == a->classes.end()) return NULLHANDLE;
  int width = 0, height = 0;
  uint32_t native = driver_->create_window(program_invocation_short_name, &width, &height);
  if (!native) return NULLHANDLE;

  auto frame = std::make_unique<Window>();
  frame->hab = hab;
  frame->hmq = a->queue;
  frame->frame = true;
  frame->native = native;
  auto client = std::make_unique<Window>();
  client->hab = hab;
  client->hmq = a->queue;
  client->proc = cls->second.proc;
  client->class_style = cls->second.style;
  HWND hframe = windows_.add(std::move(frame));
  HWND hclient = windows_.add(std::move(client));
  windows_.get(hframe)->partner = hclient;
  windows_.get(hclient)->partner = hframe;
  if (client_out) *client_out = hclient;

  send(hclient, WM_CREATE, 0, 0);
  if (Window* c = windows_.get(hclient)) resize(hclient, *c, width, height);
  return hframe;
}

void System::resize(HWND hclient, Window& w, int width, int height) {
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  // A window that has an update region has been sized before (a back
  // buffer alone may come from WinGetPS at creation).
  bool sized = w.update != nullptr;
  if (sized && width == w.width && height == w.height) return;
  int old_w = w.width, old_h = w.height;
  SurfacePtr back(driver_->create_back_buffer(width, height));
  RegionPtr update(cairo_region_create());
  bool kept_picture = false;
  if ((w.class_style & CS_SIZEREDRAW) || !sized) {
    cairo_rectangle_int_t all{0, 0, width, height};
    cairo_region_union_rectangle(update.get(), &all);
    // The whole client is to be painted again, even one of no area: the
    // program still gets its paint for the new size.
    w.size_redraw = (w.class_style & CS_SIZEREDRAW) != 0;
  } else {
    // Keep what was painted, anchored at the lower-left corner, and repaint
    // only what the new size uncovers.
    if (w.paint_ps) gpi::flush_ps(w.paint_ps);
    CairoPtr cr(cairo_create(back.get()));
    cairo_set_source_surface(cr.get(), w.back.get(), 0, height - old_h);
    cairo_paint(cr.get());
    cairo_rectangle_int_t all{0, 0, width, height};
    cairo_rectangle_int_t kept{0, height - old_h, old_w, old_h};
    cairo_region_union_rectangle(update.get(), &all);
    cairo_region_subtract_rectangle(update.get(), &kept);
    cairo_region_translate(w.update.get(), 0, height - old_h);
    cairo_region_union(update.get(), w.update.get());
    kept_picture = true;
  }
  w.back = std::move(back);
  w.update = std::move(update);
  w.width = width;
  w.height = height;
  // The kept picture shows at once, at the new size; the rest follows with
  // the paint.
  Window* frame = windows_.get(w.partner);
  if (kept_picture && frame && driver_) {
    cairo_surface_flush(w.back.get());
    driver_->present(frame->native, w.back.get(), {0, 0, width, height});
  }
  send(hclient, WM_SIZE, MPFROM2SHORT(old_w, old_h), MPFROM2SHORT(width, height));
}

bool System::destroy_window(HWND hwnd) {
  Window* w = windows_.get(hwnd);
  if (!w) return false;
  // Called again while its WM_DESTROY runs (from the window procedure, on
  // the window or its partner): the destruction under way finishes the job,
  // and this call does nothing and reports FALSE.
  if (w->destroying) return false;
  HWND hframe = w->frame ? hwnd : w->partner;
  HWND hclient = w->frame ? w->partner : hwnd;
  for (HWND h : {hframe, hclient})
    if (Window* x = windows_.get(h)) x->destroying = true;
  if (w->frame) send(hframe, WM_DESTROY, 0, 0);
  if (windows_.get(hclient)) send(hclient, WM_DESTROY, 0, 0);
  for (HWND h : {hclient, hframe}) {
    Window* x = windows_.get(h);
    if (!x) continue;
    if (x->paint_ps) gpi::destroy_ps(x->paint_ps);
    for (auto it = other_ps_.begin(); it != other_ps_.end();) {
      if (it->second == h) {
        gpi::destroy_ps(it->first);
        it = other_ps_.erase(it);
      } else {
        ++it;
      }
    }
    if (Queue* q = queues_.get(x->hmq)) std::erase_if(q->messages, [&](const QMSG& m) { return m.hwnd == h; });
    if (x->native && driver_) driver_->destroy_window(x->native);
    windows_.take(h);
  }
  return true;
}

void System::handle(const display::Event& ev) {
  HWND hframe = NULLHANDLE;
  windows_.each([&](uint32_t h, const Window& w) {
    if (w.frame && w.native == ev.window) hframe = h;
  });
  Window* frame = windows_.get(hframe);
  if (!frame) return;
  HWND hclient = frame->partner;
  Window* client = windows_.get(hclient);
  if (!client) return;
  switch (ev.type) {
    case display::Event::Type::Size: resize(hclient, *client, ev.width, ev.height); break;
    case display::Event::Type::Expose: {
      cairo_rectangle_int_t r{ev.rect.x, ev.rect.y, ev.rect.w, ev.rect.h};
      if (client->update) cairo_region_union_rectangle(client->update.get(), &r);
      break;
    }
    case display::Event::Type::Close: post(hclient, WM_CLOSE, 0, 0); break;
  }
}

bool System::get_message(HAB hab, QMSG* out) {
  if (!out) return false;
  *out = QMSG{};
  Anchor* a = anchors_.get(hab);
  if (!a) return false;
  HMQ hmq = a->queue;
  for (;;) {
    Queue* q = queues_.get(hmq);
    if (!q || !driver_) return false;
    display::Event ev;
    while (driver_->next_event(&ev, false)) handle(ev);
    q = queues_.get(hmq);
    if (!q) return false;
    if (!q->messages.empty()) {
      *out = q->messages.front();
      q->messages.pop_front();
      return out->msg != WM_QUIT;
    }
    // Paint only when nothing else is waiting.
    HWND dirty = NULLHANDLE;
    windows_.each([&](uint32_t h, const Window& w) {
      if (!dirty && !w.frame && w.hmq == hmq && w.update && (w.size_redraw || !cairo_region_is_empty(w.update.get())))
        dirty = h;
    });
    if (dirty) {
      *out = QMSG{dirty, WM_PAINT, 0, 0, 0, {0, 0}, 0};
      return true;
    }
    if (!driver_->next_event(&ev, true)) continue;
    handle(ev);
  }
}

// A message taken from the queue goes to its window as a sent one does.
MRESULT System::dispatch(const QMSG& m) { return send(m.hwnd, m.msg, m.mp1, m.mp2); }

bool System::post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = windows_.get(hwnd);
  if (!w) return false;
  Queue* q = queues_.get(w->hmq);
  if (!q) return false;
  q->messages.push_back(QMSG{hwnd, msg, mp1, mp2, 0, {0, 0}, 0});
  return true;
}

MRESULT System::send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  Window* w = windows_.get(hwnd);
  if (!w) return 0;
  if (!w->proc) return default_proc(hwnd, msg, mp1, mp2);
  return w->proc(hwnd, msg, mp1, mp2);
}

MRESULT System::default_proc(HWND hwnd, ULONG msg, MPARAM, MPARAM) {
  Window* w = windows_.get(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_CLOSE:
      if (Queue* q = queues_.get(w->hmq)) q->messages.push_back(QMSG{NULLHANDLE, WM_QUIT, 0, 0, 0, {0, 0}, 0});
      return 0;
    case WM_PAINT:
      // Nothing to draw: validate, so the paint is not asked for again.
      if (!w->frame) end_paint(begin_paint(hwnd, nullptr));
      return 0;
    default: return 0;
  }
}

HPS System::begin_paint(HWND hwnd, RECTL* rect) {
  Window* w = windows_.get(hwnd);
  if (!w || w->frame || w->paint_ps || !w->back) return NULLHANDLE;
  RegionPtr clip(w->update ? cairo_region_copy(w->update.get()) : cairo_region_create());
  cairo_region_get_extents(clip.get(), &w->painted);
  w->paint_ps = gpi::create_ps(w->back.get(), w->height, device(*w), clip.get());
  if (!w->paint_ps) return NULLHANDLE;
  w->update.reset(cairo_region_create());
  w->size_redraw = false;
  if (rect) {
    rect->xLeft = w->painted.x;
    rect->xRight = w->painted.x + w->painted.width;
    rect->yTop = w->height - w->painted.y;
    rect->yBottom = w->height - (w->painted.y + w->painted.height);
  }
  return w->paint_ps;
}

bool System::end_paint(HPS hps) {
  if (!hps) return false;
  HWND owner = NULLHANDLE;
  windows_.each([&](uint32_t h, const Window& w) {
    if (w.paint_ps == hps) owner = h;
  });
  Window* w = windows_.get(owner);
  if (!w) return false;
  // Destroying the space paints what it held back to draw together (and
  // any annotations over it) before the picture is shown.
  gpi::destroy_ps(hps);
  w->paint_ps = NULLHANDLE;
  cairo_surface_flush(w->back.get());
  Window* frame = windows_.get(w->partner);
  if (frame && driver_ && w->painted.width > 0 && w->painted.height > 0)
    driver_->present(frame->native, w->back.get(), {w->painted.x, w->painted.y, w->painted.width, w->painted.height});
  return true;
}

HPS System::get_ps(HWND hwnd) {
  Window* w = windows_.get(hwnd);
  if (!w || w->frame) return NULLHANDLE;
  // At WM_CREATE the client has no size yet: a space on an empty buffer
  // still knows its device (font resolution), which is what it is for.
  if (!w->back)
    w->back =
        driver_ ? driver_->create_back_buffer(0, 0) : SurfacePtr(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 0, 0));
  HPS h = gpi::create_ps(w->back.get(), w->height, device(*w), nullptr);
  if (h) other_ps_[h] = hwnd;
  return h;
}

bool System::release_ps(HPS hps) {
  auto it = other_ps_.find(hps);
  if (it == other_ps_.end()) return false;
  gpi::destroy_ps(hps);
  other_ps_.erase(it);
  return true;
}

bool System::invalidate(HWND hwnd, const RECTL* rect) {
  Window* w = windows_.get(hwnd);
  if (w && w->frame) w = windows_.get(w->partner);
  if (!w || !w->update) return false;
  // In pixels, y down, clipped to the client; wide arithmetic, since any
  // LONG may come in.
  int64_t left = 0, top = 0, right = w->width, bottom = w->height;
  if (rect) {
    if (rect->xRight < rect->xLeft || rect->yTop < rect->yBottom) return false;
    left = std::max<int64_t>(rect->xLeft, 0);
    right = std::min<int64_t>(rect->xRight, w->width);
    top = std::max<int64_t>(int64_t(w->height) - rect->yTop, 0);
    bottom = std::min<int64_t>(int64_t(w->height) - rect->yBottom, w->height);
  }
  if (right > left && bottom > top) {
    cairo_rectangle_int_t r{int(left), int(top), int(right - left), int(bottom - top)};
    cairo_region_union_rectangle(w->update.get(), &r);
  }
  return true;
}

std::vector<RECTL> System::update_rects(HWND hwnd) {
  std::vector<RECTL> out;
  Window* w = windows_.get(hwnd);
  if (!w || !w->update) return out;
  cairo_rectangle_int_t whole{0, 0, w->width, w->height};
  if (cairo_region_contains_rectangle(w->update.get(), &whole) == CAIRO_REGION_OVERLAP_IN) return out;
  for (int i = 0, n = cairo_region_num_rectangles(w->update.get()); i < n; ++i) {
    cairo_rectangle_int_t r;
    cairo_region_get_rectangle(w->update.get(), i, &r);
    out.push_back({r.x, w->height - r.y - r.height, r.x + r.width, w->height - r.y});
  }
  return out;
}

HAB System::anchor_of(HWND hwnd) {
  if (hwnd == HWND_DESKTOP) return current_anchor();
  Window* w = windows_.get(hwnd);
  return w ? w->hab : NULLHANDLE;
}

}  // namespace tl::win
