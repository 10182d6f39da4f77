// Window services engine: anchor blocks, message queues, the class
// registry, windows with their back buffers, and the paint bracket. One
// display driver serves all windows of the process.
#pragma once

#include <cairo.h>

#include <deque>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/cairo_ptr.h"
#include "core/handles.h"
#include "display/driver.h"
#include "gpi/spaces.h"
#include "typelab/typelab.h"

namespace tl::win {

struct WindowClass {
  PFNWP proc = nullptr;
  ULONG style = 0;
};

struct Anchor {
  std::thread::id thread;
  HMQ queue = NULLHANDLE;
  std::map<std::string, WindowClass> classes;
  uint64_t font_generation = 0;  // catalog generation this block last saw
};

struct Queue {
  HAB hab = NULLHANDLE;
  std::deque<QMSG> messages;
};

struct Window {
  HAB hab = NULLHANDLE;
  HMQ hmq = NULLHANDLE;
  bool frame = false;
  HWND partner = NULLHANDLE;  // the frame's client, or the client's frame
  PFNWP proc = nullptr;
  ULONG class_style = 0;
  uint32_t native = 0;  // driver window id (frames only)
  int width = 0, height = 0;
  SurfacePtr back;            // client back buffer
  RegionPtr update;           // pixels to repaint, y down
  bool size_redraw = false;   // resized with CS_SIZEREDRAW: paint even with no area
  HPS paint_ps = NULLHANDLE;  // inside WinBeginPaint .. WinEndPaint
  bool destroying = false;    // WM_DESTROY under way
  cairo_rectangle_int_t painted{};
};

// The window system of the process, owned by the runtime, with the one
// display driver.
class System {
 public:
  static System& get();

  HAB initialize();
  bool terminate(HAB hab);
  HMQ create_queue(HAB hab);
  bool destroy_queue(HMQ hmq);
  bool register_class(HAB hab, const std::string& name, PFNWP proc, ULONG style);
  HWND create_std_window(const std::string& class_name, HWND* client);
  bool destroy_window(HWND hwnd);
  bool get_message(HAB hab, QMSG* out);
  MRESULT dispatch(const QMSG& m);
  bool post(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
  MRESULT send(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
  MRESULT default_proc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);
  HPS begin_paint(HWND hwnd, RECTL* rect);
  bool end_paint(HPS hps);
  HPS get_ps(HWND hwnd);
  bool release_ps(HPS hps);
  bool invalidate(HWND hwnd, const RECTL* rect);
  // The part of a client its next paint is for, as rectangles in world
  // coordinates (y up); empty when that is the whole client.
  std::vector<RECTL> update_rects(HWND hwnd);
  HAB anchor_of(HWND hwnd);
  Anchor* anchor(HAB hab) { return anchors_.get(hab); }
  Window* window(HWND hwnd) { return windows_.get(hwnd); }
  // The driver, the size it gives a first window and its font resolution,
  // "driver offscreen size 800x600 dpi 96"; empty with no driver.
  std::string describe() const;

 private:
  HAB current_anchor() const;
  void handle(const display::Event& ev);
  void resize(HWND client, Window& w, int width, int height);
  gpi::Device device(const Window& w) const;

  std::unique_ptr<display::Driver> driver_;
  HandleTable<Anchor> anchors_{Kind::Anchor};
  HandleTable<Queue> queues_{Kind::Queue};
  HandleTable<Window> windows_{Kind::Window};
  std::map<HPS, HWND> other_ps_;  // WinGetPS spaces and their windows
};

}  // namespace tl::win
