/*
 * Keeps an X window showing a trace's picture, made again by a child process when the trace's file
 * is written or replaced. watch() opens the display, makes the private folder, starts the folder
 * watch and then loops: it drains the X events, waits in poll(), and on a change to the trace's
 * name has replay_once() run and passes the picture or the error to Window::show(). The child
 * hands its results back through two files of fixed names in the private folder, so replays run
 * one at a time and the loop waits for each.
 */
#include "replay/watch.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "replay/picture.h"

namespace replay {
namespace {

constexpr int kStrip = 20;  // the status line under the picture, in pels

// The handler does nothing but set this flag; the loop in watch() reads it at each turn.
volatile std::sig_atomic_t stop_asked = 0;
void ask_stop(int) { stop_asked = 1; }

// The private folder each replay writes its picture and messages into.
std::string folder;
// Registered with atexit(). The folder goes only if it holds nothing beyond the two files named
// here, since rmdir() refuses one that is not empty.
void remove_folder() {
  if (folder.empty()) return;
  for (const char* f : {"picture.png", "messages.txt"}) unlink((folder + "/" + f).c_str());
  rmdir(folder.c_str());
}

// A replay of the trace as it now is: the picture, or the one-line error.
struct Made {
  Picture picture;
  std::string error;
};

Made replay_once(const std::string& trace, const std::vector<std::string>& options) {
  const std::string png = folder + "/picture.png", messages = folder + "/messages.txt";
  // The last replay's picture must go first, or a child that ends well without writing one would
  // have the old picture read as new.
  unlink(png.c_str());
  // Flushed so that the child repeats no buffered output; a stream that
  // cannot be written reports that on its own next write.
  (void)std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return {{}, std::string("cannot start a replay: ") + std::strerror(errno)};
  if (pid == 0) {
    std::vector<std::string> argv = {"/proc/self/exe", trace, "--output", png};
    argv.insert(argv.end(), options.begin(), options.end());
    // execv() wants pointers ended by a null. They point into the strings of argv, which must not
    // change from here on.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    // A child that fails leaves by _Exit(), which skips the atexit functions: exit() would run
    // remove_folder() and take the parent's folder away.
    if (!std::freopen(messages.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout)) std::_Exit(127);
    unsetenv("TYPELAB_TRACE");
    execv(args[0], args.data());
    std::_Exit(127);
  }
  int status = 0;
  // A signal caught during the wait interrupts it; waiting again reaps the child and gives a valid
  // status.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  Made m;
  std::ifstream in(messages);
  std::string error;
  // Keeps the first line that is not a warning. It counts only when the status below tells of a
  // failure.
  for (std::string line; std::getline(in, line);)
    if (line.find(": warning: ") == std::string::npos && error.empty()) error = line;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    const std::string prefix = "typelab-replay: ";
    // again() puts the program's name in front when it prints, so "typelab-replay: bad line" is
    // kept as "bad line".
    if (error.rfind(prefix, 0) == 0) error = error.substr(prefix.size());
    m.error = error.empty() ? "the replay failed" : error;
    return m;
  }
  m.picture = read_png(png);
  if (m.picture.empty()) m.error = "the replay wrote no picture";
  return m;
}

class Window {
 public:
  Window(Display* d, const std::string& title) : d_(d), title_(title) {
    const int screen = DefaultScreen(d);
    w_ = XCreateSimpleWindow(d, RootWindow(d, screen), 0, 0, 320, 200 + kStrip, 0, BlackPixel(d, screen),
                             WhitePixel(d, screen));
    XSelectInput(d, w_, ExposureMask | StructureNotifyMask);
    // Having asked for this protocol, the window gets a ClientMessage when the user closes it, and
    // the loop can end in order instead of losing its connection.
    delete_ = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, w_, &delete_, 1);
    XStoreName(d, w_, title.c_str());
    gc_ = XCreateGC(d, w_, 0, nullptr);
    XMapWindow(d, w_);
  }
  ~Window() {
    XFreeGC(d_, gc_);
    XDestroyWindow(d_, w_);
  }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  ::Window id() const { return w_; }
  Atom delete_atom() const { return delete_; }

  // Shows a new picture (or keeps the last good one) with the status line.
  void show(const Picture* picture, const std::string& status, bool error) {
    if (picture) {
      // Compared before shown_ is replaced. The window is resized only for a new size, so a save
      // that keeps the size leaves the user's own sizing alone.
      const bool resized = picture->width != shown_.width || picture->height != shown_.height;
      shown_ = *picture;
      if (resized) XResizeWindow(d_, w_, unsigned(shown_.width), unsigned(shown_.height + kStrip));
    }
    status_ = status;
    error_ = error;
    XStoreName(d_, w_, (error ? title_ + ": " + status : title_).c_str());
    paint();
  }

  void paint() {
    const int screen = DefaultScreen(d_);
    if (!shown_.empty()) {
      // 32 bits a pel, 0x00RRGGBB: the layout of a 24-bit TrueColor visual.
      XImage* image = XCreateImage(d_, DefaultVisual(d_, screen), unsigned(DefaultDepth(d_, screen)), ZPixmap, 0,
                                   reinterpret_cast<char*>(shown_.rgb.data()), unsigned(shown_.width),
                                   unsigned(shown_.height), 32, 0);
      if (image) {
        XPutImage(d_, w_, gc_, image, 0, 0, 0, 0, unsigned(shown_.width), unsigned(shown_.height));
        // XDestroyImage() would free the data along with the image, but shown_ owns it and needs
        // it for the next paint.
        image->data = nullptr;  // the picture's own
        XDestroyImage(image);
      }
    }
    const int width = std::max(shown_.width, 320);
    XSetForeground(d_, gc_, error_ ? 0xC00000 : 0xE0E0E0);
    XFillRectangle(d_, w_, gc_, 0, shown_.height, unsigned(width), kStrip);
    XSetForeground(d_, gc_, error_ ? 0xFFFFFF : 0x000000);
    // The text's baseline lies 6 pels above the strip's bottom: at 214 under a picture 200 pels
    // high.
    XDrawString(d_, w_, gc_, 4, shown_.height + kStrip - 6, status_.c_str(), int(status_.size()));
    XFlush(d_);
  }

 private:
  Display* d_;
  std::string title_, status_;
  bool error_ = false;
  ::Window w_;
  Atom delete_;
  GC gc_;
  Picture shown_;
};

}  // namespace

int watch(const std::string& trace, const std::vector<std::string>& options) {
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    const char* name = std::getenv("DISPLAY");
    std::fprintf(stderr, "typelab-replay: --watch needs a display, and %s\n",
                 name && *name ? ("none answers at DISPLAY " + std::string(name)).c_str() : "DISPLAY is not set");
    return 1;
  }
  if (DefaultDepth(d, DefaultScreen(d)) != 24) {
    std::fprintf(stderr, "typelab-replay: --watch needs a 24-bit display\n");
    XCloseDisplay(d);
    return 1;
  }
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/typelab-watch-XXXXXX";
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "typelab-replay: cannot make a private folder: %s\n", std::strerror(errno));
    return 1;
  }
  // Set before the handler is registered, which finds the folder by this name.
  folder = tmpl;
  if (std::atexit(remove_folder) != 0) {
    remove_folder();
    std::fprintf(stderr, "typelab-replay: cannot arrange to remove the private folder at exit\n");
    return 1;
  }
  // Both signals end the loop instead of the process, so that it can exit normally and run
  // remove_folder().
  struct sigaction sa {};
  sa.sa_handler = ask_stop;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);

  // Editors save in place or by renaming a new file over the old: watch the
  // folder for either, for the trace's name.
  const size_t slash = trace.rfind('/');
  // "demos/a.trace" gives "demos" and "a.trace". For "/a.trace" the slash itself is kept, as the
  // folder would otherwise be an empty name.
  const std::string dir = slash == std::string::npos ? "." : trace.substr(0, slash + (slash == 0)),
                    base = slash == std::string::npos ? trace : trace.substr(slash + 1);
  // Watching starts before the first replay, so a save made during it is queued and not lost.
  // Non-blocking reads let the loop below stop once the queue is empty.
  const int notify = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (notify < 0 || inotify_add_watch(notify, dir.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    std::fprintf(stderr, "typelab-replay: cannot watch \"%s\": %s\n", dir.c_str(), std::strerror(errno));
    XCloseDisplay(d);
    return 1;
  }

  int code = 0;
  {
    // The inner block destroys the window before XCloseDisplay(), as its destructor still uses the
    // display.
    Window window(d, "typelab-replay " + base);
    auto again = [&](const std::chrono::steady_clock::time_point* saved) {
      Made m = replay_once(trace, options);
      if (!m.error.empty()) {
        std::fprintf(stderr, "typelab-replay: %s\n", m.error.c_str());
        window.show(nullptr, m.error, true);
        return;
      }
      window.show(&m.picture, "watching " + base + ": saved pictures paint here", false);
      // Waits until the server has handled the painting, so that the time reported includes it.
      XSync(d, False);
      if (saved) {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - *saved).count();
        std::fprintf(stderr, "typelab-replay: %s painted again, %lld ms after the save\n", base.c_str(),
                     static_cast<long long>(ms));
      }
    };
    again(nullptr);
    pollfd fds[2] = {{ConnectionNumber(d), POLLIN, 0}, {notify, POLLIN, 0}};
    bool open = true;
    while (open && !stop_asked) {
      // Xlib may already have read events into its own queue, where poll() on the connection
      // cannot see them; they are drained before each wait.
      while (XPending(d)) {
        XEvent e;
        XNextEvent(d, &e);
        // Exposures come in series; a count of 0 marks the last, and one full paint serves them
        // all.
        if (e.type == Expose && e.xexpose.count == 0) window.paint();
        if (e.type == ClientMessage && Atom(e.xclient.data.l[0]) == window.delete_atom()) open = false;
        if (e.type == DestroyNotify) open = false;
      }
      if (!open) break;
      // The timeout bounds the delay when a signal lands between the test of stop_asked and the
      // wait: the flag is seen within a second.
      if (poll(fds, 2, 1000) < 0 && errno != EINTR) {
        code = 1;
        break;
      }
      if (!(fds[1].revents & POLLIN)) continue;
      const auto saved = std::chrono::steady_clock::now();
      bool ours = false;
      alignas(inotify_event) char buf[4096];
      // Everything queued is read before one replay, so several events from a single save do not
      // each start their own.
      for (ssize_t n; (n = read(notify, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
          const auto* ev = reinterpret_cast<const inotify_event*>(p);
          if (ev->len && base == ev->name) ours = true;
          // Records vary in size: len counts the name with its padding, and is 0 when there is no
          // name.
          p += sizeof(inotify_event) + ev->len;
        }
      if (ours) again(&saved);
    }
  }
  close(notify);
  XCloseDisplay(d);
  return code;
}

}  // namespace replay
