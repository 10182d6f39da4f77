// The font listers with many faces: TypeRoll and tlfaces at 1920x1080 over
// a generated font directory of 100, 1,000 and 10,000 faces (links to the
// installed font files, round and round) under a private fontconfig
// configuration. A first paint is what a freshly started program pays:
// fontconfig loaded again, the catalog built with every face's metrics read,
// the window created (TypeRoll builds its table there) and painted. A
// repaint is the next paint with the fonts unchanged.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "font/catalog.h"
#include "font/face.h"
#include "paint_clients.h"
#include "support/fonts.h"
#include "support/surface.h"

MRESULT EXPENTRY ClientWndProc_TypeRoll(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

namespace {

namespace fs = std::filesystem;

// A private font configuration of n links to the installed fonts;
// fontconfig's cache for it is made once, here.
class FontDir {
 public:
  explicit FontDir(int n) {
    std::set<std::string> files;
    for (const tl::font::FaceRef& f : system_faces()) files.insert(f->file);
    auto it = files.begin();
    for (int i = 0; i < n && !files.empty(); ++i, ++it) {
      if (it == files.end()) it = files.begin();
      char name[32];
      (void)std::snprintf(name, sizeof name, "f%05d", i);
      fonts_.link(*it, name + fs::path(*it).extension().string());
    }
    use();
  }

  // Makes this configuration the one in force.
  void use() const {
    setenv("FONTCONFIG_FILE", fonts_.file().c_str(), 1);
    tl::font::Catalog::get().reload();
  }
  size_t faces() const { return tl::font::Catalog::get().faces().size(); }

  // Starts over as a new process would: nothing read, nothing open.
  void forget() const {
    tl::font::Catalog::get().forget_metrics();
    tl::font::drop_face_cache();
  }

 private:
  static const std::vector<tl::font::FaceRef>& system_faces() {
    static const std::vector<tl::font::FaceRef> faces = tl::font::Catalog::get().faces();
    return faces;
  }
  testing_support::FontConfig fonts_;
};

FontDir& font_dir(int n) {
  static std::map<int, std::unique_ptr<FontDir>> dirs;
  auto& d = dirs[n];
  if (!d) d = std::make_unique<FontDir>(n);
  return *d;
}

// The thread's anchor block and queue, on the offscreen driver at 1920x1080.
HAB anchor() {
  static HAB hab = [] {
    static std::string png = (fs::temp_directory_path() / "typelab-bench-unused.png").string();
    setenv("TYPELAB_OUTPUT", png.c_str(), 1);
    setenv("TYPELAB_SIZE", "1920x1080", 1);
    HAB h = WinInitialize(0);
    WinCreateMsgQueue(h, 0);
    WinRegisterClass(h, "TypeRoll", ClientWndProc_TypeRoll, CS_SIZEREDRAW, 0);
    return h;
  }();
  return hab;
}

class TypeRollWindow {
 public:
  TypeRollWindow() {
    ULONG flags = FCF_TITLEBAR | FCF_SYSMENU | FCF_SIZEBORDER | FCF_SHELLPOSITION | FCF_TASKLIST;
    frame_ = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "TypeRoll", nullptr, 0, NULLHANDLE, 0, &client_);
  }
  ~TypeRollWindow() { WinDestroyWindow(frame_); }
  TypeRollWindow(const TypeRollWindow&) = delete;
  TypeRollWindow& operator=(const TypeRollWindow&) = delete;
  void paint() {
    WinInvalidateRect(client_, nullptr, FALSE);
    QMSG q;
    if (WinGetMsg(anchor(), &q, NULLHANDLE, 0, 0)) WinDispatchMsg(anchor(), &q);
  }

 private:
  HWND frame_ = NULLHANDLE, client_ = NULLHANDLE;
};

void BM_TypeRollFirstPaint(benchmark::State& state) {
  anchor();
  FontDir& dir = font_dir(int(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    dir.forget();
    state.ResumeTiming();
    dir.use();
    auto w = std::make_unique<TypeRollWindow>();
    w->paint();
    state.PauseTiming();
    w.reset();
    state.ResumeTiming();
  }
  state.counters["faces"] = double(dir.faces());
}

void BM_TypeRollRepaint(benchmark::State& state) {
  anchor();
  FontDir& dir = font_dir(int(state.range(0)));
  dir.use();
  TypeRollWindow w;
  w.paint();
  for (auto _ : state) w.paint();
  state.counters["faces"] = double(dir.faces());
}

void BM_TlfacesFirstPaint(benchmark::State& state) {
  anchor();
  FontDir& dir = font_dir(int(state.range(0)));
  testing_support::Surface s(1920, 1080);
  for (auto _ : state) {
    state.PauseTiming();
    dir.forget();
    state.ResumeTiming();
    dir.use();
    s.paint(PaintClient_tlfaces);
  }
  state.counters["faces"] = double(dir.faces());
}

void BM_TlfacesRepaint(benchmark::State& state) {
  anchor();
  FontDir& dir = font_dir(int(state.range(0)));
  dir.use();
  testing_support::Surface s(1920, 1080);
  s.paint(PaintClient_tlfaces);
  for (auto _ : state) s.paint(PaintClient_tlfaces);
  state.counters["faces"] = double(dir.faces());
}

BENCHMARK(BM_TypeRollFirstPaint)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TypeRollRepaint)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TlfacesFirstPaint)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TlfacesRepaint)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
