// typelab-replay --watch in a real window: the picture shows, a saved edit
// paints it again, a bad edit shows its error (in the title and on
// standard error) and keeps the last good picture, and the window closes
// as a window manager closes it.
//
// gtest and the platform's headers before Xlib: Xlib's None and Bool
// macros break them.
#include <gtest/gtest.h>

#include "support/process.h"
#include "support/render.h"
#include "support/temp_dir.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <cairo.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/window.h"

namespace {

using testing_support::Child;

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::istringstream in(testing_support::read_file(path));
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  return lines;
}

// Saves as an editor does: a new file renamed over the old.
void save(const std::string& path, const std::vector<std::string>& lines) {
  {
    std::ofstream out(path + ".new");
    for (const std::string& l : lines) out << l << "\n";
  }
  ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
}

// The offscreen replay of a trace, as the window should show it.
testing_support::Image replayed(const std::string& trace, const std::string& png, const std::string& log) {
  Child child(TYPELAB_REPLAY, testing_support::environment({{"DISPLAY", std::nullopt}}), log,
              Child::Streams::StdoutAndStderr, {trace, "--output", png});
  const auto status = child.wait(std::chrono::minutes(1));
  return status && testing_support::exit_code(*status) == 0 ? testing_support::load_png(png) : testing_support::Image{};
}

// Whether the window's top width x height pels are the picture's.
bool shows(Display* d, Window w, const testing_support::Image& picture) {
  auto grabbed = testing_support::grab(d, w, picture.width, picture.height);
  if (!grabbed) return false;
  cairo_surface_t* s = grabbed.get();
  cairo_surface_flush(s);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if ((reinterpret_cast<const uint32_t*>(data + size_t(y) * stride)[x] & 0xFFFFFF) != picture.at(x, y))
        return false;
  return true;
}

std::string title(Display* d, Window w) {
  char* name = nullptr;
  std::string t;
  if (XFetchName(d, w, &name) && name) t = name;
  if (name) XFree(name);
  return t;
}

class Watch : public testing_support::WindowTest {};

TEST_F(Watch, PaintsEachSaveAgainAndShowsABadOnesErrorOverTheLastGoodPicture) {
  const std::string trace = tmp().file("t.trace");
  std::vector<std::string> lines = read_lines(std::string(TYPELAB_SOURCE_DIR) + "/docs/traces/tlslant.trace");
  ASSERT_FALSE(lines.empty());
  save(trace, lines);
  const testing_support::Image first = replayed(trace, tmp().file("first.png"), tmp().file("first.log"));
  ASSERT_EQ(first.width, 800);

  Child watcher(TYPELAB_REPLAY, testing_support::environment({}), tmp().file("watch.log"),
                Child::Streams::StdoutAndStderr, {trace, "--watch"});
  Window w = 0;
  ASSERT_TRUE(testing_support::find_window(display(), watcher, "typelab-replay t.trace", &w));
  EXPECT_TRUE(testing_support::wait_until([&] { return shows(display(), w, first); })) << "the first picture";

  // An edit: the 45-degree line's shear turned over.
  size_t edited = 0;
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].rfind("GpiSetCharShear (70,70) -> 1", 0) == 0) {
      lines[i].replace(0, 28, "GpiSetCharShear (70,-70) -> 1");
      edited = i + 1;
    }
  ASSERT_GT(edited, 0u);
  save(trace, lines);
  const testing_support::Image second = replayed(trace, tmp().file("second.png"), tmp().file("second.log"));
  ASSERT_FALSE(second == first);
  EXPECT_TRUE(testing_support::wait_until([&] { return shows(display(), w, second); })) << "the edit";

  // A bad edit: a count beyond its string. The error, with its line and
  // column, in the title and on standard error; the picture stays.
  std::vector<std::string> bad = lines;
  size_t at = 0;
  for (size_t i = 0; i < bad.size() && !at; ++i)
    if (bad[i].rfind("GpiCharStringAt (100,577) 29 ", 0) == 0) {
      bad[i].replace(26, 2, "99");
      at = i + 1;
    }
  ASSERT_GT(at, 0u);
  save(trace, bad);
  const std::string where = "t.trace:" + std::to_string(at) + ":27: ";
  EXPECT_TRUE(testing_support::wait_until([&] { return title(display(), w).find(where) != std::string::npos; }))
      << title(display(), w);
  EXPECT_TRUE(testing_support::wait_until([&] {
    return testing_support::read_file(tmp().file("watch.log")).find(where) != std::string::npos;
  })) << testing_support::read_file(tmp().file("watch.log"));
  EXPECT_TRUE(shows(display(), w, second)) << "the last good picture";

  testing_support::close_like_window_manager(display(), w);
  int status = 0;
  ASSERT_TRUE(testing_support::wait_exit(watcher, "typelab-replay --watch", &status));
  EXPECT_EQ(testing_support::exit_code(status), 0) << watcher.output();
}

}  // namespace
