// The off-screen picture: PNG, SVG or PDF by TYPELAB_OUTPUT's extension; the
// PNG's pixels as painted; vector pictures that keep text as outlines and
// render like the PNG; an output that cannot be written refused before
// painting, and a write that fails part way keeping the previous file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/cairo_ptr.h"
#include "display/picture.h"
#include "gpi/spaces.h"
#include "support/env.h"
#include "support/process.h"
#include "support/render.h"
#include "support/temp_dir.h"

using testing_support::Image;
using testing_support::read_file;
using testing_support::render;
using testing_support::TempDir;

namespace {

void write_file(const std::string& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  return names;
}

// What a program said first (a sanitizer's report may follow).
std::string first_line(const std::string& text) { return text.substr(0, text.find('\n') + 1); }

bool have_pdftoppm() { return std::system("command -v pdftoppm >/dev/null 2>&1") == 0; }

// The PDF's one page rendered at 96 dpi.
Image rasterise(const std::string& pdf, const TempDir& dir) {
  const std::string stem = dir.file("page");
  const std::string command =
      "pdftoppm -r 96 -png -singlefile " + testing_support::shell_quote(pdf) + " " + testing_support::shell_quote(stem);
  if (std::system(command.c_str()) != 0) return {};
  return testing_support::load_png(stem + ".png");
}

// Pels of `a` with no pel within one pel of the same place in `b` close to
// it: edges that two rasterisers anti-alias differently, or place half a
// pel apart, do not count; anything drawn elsewhere, or missing, does.
int pels_unmatched(const Image& a, const Image& b, int tolerance = 96) {
  auto close = [&](uint32_t p, uint32_t q) {
    for (int shift : {0, 8, 16}) {
      int d = int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF);
      if (d > tolerance || d < -tolerance) return false;
    }
    return true;
  };
  int unmatched = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      bool found = false;
      for (int dy = -1; dy <= 1 && !found; ++dy)
        for (int dx = -1; dx <= 1 && !found; ++dx) {
          int bx = x + dx, by = y + dy;
          found = bx >= 0 && by >= 0 && bx < b.width && by < b.height && close(a.at(x, y), b.at(bx, by));
        }
      unmatched += !found;
    }
  return unmatched;
}

// --- Formats and the PNG's pixels -------------------------------------------

TEST(PictureOutput, TheExtensionInAnyCaseChoosesTheFormat) {
  struct Case {
    const char* name;
    const char* starts;
  };
  for (const Case& c : {Case{"a.png", "\x89PNG"}, Case{"b.PNG", "\x89PNG"}, Case{"c.svg", "<?xml"},
                        Case{"d.Svg", "<?xml"}, Case{"e.pdf", "%PDF-"}, Case{"f.PDF", "%PDF-"}}) {
    TempDir dir;
    auto r = render("tlrule", "320x200", 96, {{"TYPELAB_OUTPUT", dir.file(c.name)}});
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.error;
    EXPECT_EQ(read_file(dir.file(c.name)).rfind(c.starts, 0), 0u) << c.name;
  }
}

// RGB24 as RGB, ARGB32 as unpremultiplied RGBA: read back through cairo,
// every pel is the one painted (half-transparent ones included).
TEST(PictureOutput, APngHoldsThePelsOfTheImageItWasWrittenFrom) {
  for (cairo_format_t format : {CAIRO_FORMAT_RGB24, CAIRO_FORMAT_ARGB32}) {
    tl::SurfacePtr image(cairo_image_surface_create(format, 37, 5));
    {
      tl::CairoPtr cr(cairo_create(image.get()));
      for (int x = 0; x < 37; ++x) {
        cairo_set_source_rgba(cr.get(), x / 36.0, 1 - x / 36.0, (x % 5) / 4.0,
                              format == CAIRO_FORMAT_ARGB32 ? x / 36.0 : 1);
        cairo_rectangle(cr.get(), x, x % 5, 1, 5);
        cairo_fill(cr.get());
      }
    }
    TempDir dir;
    ASSERT_EQ(tl::display::write_png(image.get(), dir.file("p.png")), "");
    tl::SurfacePtr back(cairo_image_surface_create_from_png(dir.file("p.png").c_str()));
    ASSERT_EQ(cairo_surface_status(back.get()), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(back.get()), 37);
    ASSERT_EQ(cairo_image_surface_get_height(back.get()), 5);
    for (int y = 0; y < 5; ++y) {
      const auto* want = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(image.get()) +
                                                           ptrdiff_t(y) * cairo_image_surface_get_stride(image.get()));
      const auto* got = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(back.get()) +
                                                          ptrdiff_t(y) * cairo_image_surface_get_stride(back.get()));
      uint32_t mask = format == CAIRO_FORMAT_RGB24 ? 0xFFFFFFu : 0xFFFFFFFFu;
      for (int x = 0; x < 37; ++x)
        ASSERT_EQ(got[x] & mask, want[x] & mask) << "format " << format << " at " << x << "," << y;
    }
  }
}

// An RGB24 image whose pels are all greys is written as a grey PNG (a third
// of the bytes to compress), one with a single coloured pel as RGB; both
// read back pel for pel.
TEST(PictureOutput, AllGreyPelsMakeAGreyPng) {
  for (bool tint : {false, true}) {
    SCOPED_TRACE(tint ? "one coloured pel" : "greys alone");
    tl::SurfacePtr image(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 300, 4));
    auto* data = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image.get()));
    const int words = cairo_image_surface_get_stride(image.get()) / 4;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 300; ++x) data[y * words + x] = uint32_t((x + y) % 256) * 0x010101u;
    if (tint) data[3 * words + 299] = 0x808081u;  // the last pel, blue by one level
    cairo_surface_mark_dirty(image.get());
    TempDir dir;
    ASSERT_EQ(tl::display::write_png(image.get(), dir.file("p.png")), "");
    const std::string bytes = read_file(dir.file("p.png"));
    ASSERT_GT(bytes.size(), 26u);
    EXPECT_EQ(int(bytes[25]), tint ? 2 : 0);  // the header's colour type: RGB, grey
    tl::SurfacePtr back(cairo_image_surface_create_from_png(dir.file("p.png").c_str()));
    ASSERT_EQ(cairo_surface_status(back.get()), CAIRO_STATUS_SUCCESS);
    const auto* got = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(back.get()));
    const int back_words = cairo_image_surface_get_stride(back.get()) / 4;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 300; ++x)
        ASSERT_EQ(got[y * back_words + x] & 0xFFFFFFu, data[y * words + x] & 0xFFFFFFu) << x << "," << y;
  }
}

// --- Vector pictures ---------------------------------------------------------

TEST(PictureOutput, AnSvgDrawsTheLettersAsPathsAtTheLastSize) {
  TempDir dir;
  auto r = render("tlrule", "320x200,640x480", 96, {{"TYPELAB_OUTPUT", dir.file("rule.svg")}});
  ASSERT_EQ(r.exit_code, 0) << r.error;
  const std::string svg = read_file(dir.file("rule.svg"));
  EXPECT_NE(svg.find("width=\"640px\" height=\"480px\" viewBox=\"0 0 640 480\""), std::string::npos)
      << svg.substr(0, 400);
  EXPECT_NE(svg.find("<path"), std::string::npos);
  for (const char* raster : {"<image", "glyph", "<text"}) EXPECT_EQ(svg.find(raster), std::string::npos) << raster;
}

// tlslant for text, tlmask for drawing under a clip path.
TEST(PictureOutput, APdfRendersLikeThePng) {
  if (!have_pdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: cannot render the PDF";
  for (const char* program : {"tlslant", "tlmask"}) {
    SCOPED_TRACE(program);
    TempDir dir;
    auto png = render(program, "320x200,800x600");
    auto pdf = render(program, "320x200,800x600", 96, {{"TYPELAB_OUTPUT", dir.file("picture.pdf")}});
    ASSERT_EQ(png.exit_code, 0) << png.error;
    ASSERT_EQ(pdf.exit_code, 0) << pdf.error;
    EXPECT_EQ(read_file(dir.file("picture.pdf")).find("/Subtype /Image"), std::string::npos) << "a raster fallback";
    Image page = rasterise(dir.file("picture.pdf"), dir);
    ASSERT_EQ(page.width, 800);
    ASSERT_EQ(page.height, 600);
    EXPECT_LE(pels_unmatched(png.image, page), 20);
    EXPECT_LE(pels_unmatched(page, png.image), 20);
  }
}

// Without CS_SIZEREDRAW a resize keeps the picture: in a vector picture the
// earlier recording is replayed inside the later one.
int paints = 0;
bool saw_vector_device = false;

MRESULT EXPENTRY KeepingProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
  if (msg != WM_PAINT) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  HPS hps = WinBeginPaint(hwnd, NULLHANDLE, nullptr);
  saw_vector_device = tl::gpi::lookup_device(GpiQueryDevice(hps))->vector;
  GpiSetColor(hps, paints++ ? CLR_RED : CLR_BLUE);
  POINTL origin{0, 0}, corner{4000, 4000};
  GpiMove(hps, &origin);
  GpiBox(hps, DRO_FILL, &corner, 0, 0);
  WinEndPaint(hps);
  return 0;
}

void run_keeping_window(const std::string& output) {
  testing_support::ScopedEnv out("TYPELAB_OUTPUT", output), size("TYPELAB_SIZE", "60x40,100x80");
  paints = 0;
  HAB hab = WinInitialize(0);
  HMQ hmq = WinCreateMsgQueue(hab, 0);
  WinRegisterClass(hab, "Keeping", KeepingProc, 0, 0);
  ULONG flags = FCF_TITLEBAR | FCF_SIZEBORDER;
  HWND client = NULLHANDLE;
  HWND frame = WinCreateStdWindow(HWND_DESKTOP, WS_VISIBLE, &flags, "Keeping", nullptr, 0, NULLHANDLE, 0, &client);
  QMSG q;
  while (WinGetMsg(hab, &q, NULLHANDLE, 0, 0)) WinDispatchMsg(hab, &q);
  WinDestroyWindow(frame);
  WinDestroyMsgQueue(hmq);
  WinTerminate(hab);
}

TEST(PictureOutput, AVectorPictureKeepsWhatAResizeKept) {
  if (!have_pdftoppm()) GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed: cannot render the PDF";
  TempDir dir;
  run_keeping_window(dir.file("kept.png"));
  EXPECT_FALSE(saw_vector_device);
  run_keeping_window(dir.file("kept.pdf"));
  EXPECT_TRUE(saw_vector_device) << "the device of a vector picture says so";
  Image png = testing_support::load_png(dir.file("kept.png")), page = rasterise(dir.file("kept.pdf"), dir);
  ASSERT_EQ(png.width, 100);
  EXPECT_EQ(png.world(10, 10), 0x0000FFu);  // the first paint, kept
  EXPECT_EQ(png.world(90, 70), 0xFF0000u);  // the second, in what the resize uncovered
  ASSERT_EQ(page.width, 100);
  ASSERT_EQ(page.height, 80);
  EXPECT_EQ(pels_unmatched(png, page), 0);
}

// --- Output that cannot be written -------------------------------------------

// Refused when the driver starts: one line with the system's reason, exit
// code 1, and nothing painted.
TEST(PictureOutput, AnOutputThatCannotBeWrittenIsRefusedBeforePainting) {
  TempDir dir;
  write_file(dir.file("plain"), "not a folder");
  std::filesystem::create_directory(dir.file("folder.png"));
  std::filesystem::create_directory(dir.file("locked"));
  std::filesystem::permissions(dir.file("locked"),
                               std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  struct Case {
    std::string output;
    int error;
  };
  for (const Case& c : {Case{dir.file("absent/out.png"), ENOENT}, Case{dir.file("plain/out.svg"), ENOTDIR},
                        Case{dir.file("folder.png"), EISDIR}, Case{dir.file("locked/out.pdf"), EACCES}}) {
    if (c.error == EACCES && geteuid() == 0) continue;  // root writes anywhere
    auto r = render("tlrule", "320x200", 96, {{"TYPELAB_OUTPUT", c.output}});
    EXPECT_EQ(r.exit_code, 1) << c.output;
    EXPECT_EQ(first_line(r.error), "tlrule: cannot write \"" + c.output + "\": " + std::strerror(c.error) + "\n");
    EXPECT_TRUE(r.calls("WinBeginPaint").empty()) << c.output << " was painted before the check";
  }
  std::filesystem::permissions(dir.file("locked"), std::filesystem::perms::owner_all);
}

// A limit on file size, as `prlimit --fsize` or a shell's `ulimit -f`
// sets it, passes to the child with SIGXFSZ at its default (which ends a
// process without a word): the program itself must ignore it so that a
// write past the limit fails with EFBIG, part way through the picture.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_DFL);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lower = old_;
    lower.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    (void)signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_;
};

TEST(PictureOutput, AWriteThatFailsPartWayKeepsThePreviousFile) {
  for (const char* name : {"out.png", "out.svg", "out.pdf"}) {
    TempDir dir, logs;
    const std::string output = dir.file(name), previous = "the previous picture";
    write_file(output, previous);
    auto env = testing_support::environment({{"TYPELAB_OUTPUT", output},
                                             {"TYPELAB_SIZE", "800x600"},
                                             {"TYPELAB_TRACE", std::nullopt},
                                             {"DISPLAY", std::nullopt}});
    std::optional<int> status;
    {
      FileSizeLimit limit(16L * 1024);  // each picture of tlslant at 800x600 is larger
      testing_support::Child child("tlslant", env, logs.file("stderr.txt"), testing_support::Child::Streams::Stderr);
      ASSERT_TRUE(child.started()) << child.start_error();
      status = child.wait(std::chrono::minutes(2));
      ASSERT_TRUE(status) << "tlslant did not end";
      EXPECT_EQ(testing_support::exit_code(*status), 1) << name << ": " << testing_support::describe_status(*status);
      EXPECT_EQ(first_line(child.output()), "tlslant: cannot write \"" + output + "\": " + std::strerror(EFBIG) + "\n");
    }
    EXPECT_TRUE(read_file(output) == previous) << name << ": the previous file was overwritten";
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name}) << "a temporary file was left behind";
  }
}

}  // namespace

namespace {

// The signals a user or a session's end sends, at their default
// disposition in the children however this test was started (a shell
// starts background jobs with SIGINT ignored).
class EndSignalsAtDefault {
 public:
  EndSignalsAtDefault() {
    for (int i = 0; i < 3; ++i) old_[i] = signal(kSignals[i], SIG_DFL);
  }
  ~EndSignalsAtDefault() {
    for (int i = 0; i < 3; ++i) (void)signal(kSignals[i], old_[i]);
  }
  static constexpr int kSignals[3] = {SIGTERM, SIGINT, SIGHUP};

 private:
  sighandler_t old_[3];
};

// Told to end while it writes its picture, a program removes the temporary
// file, keeps the previous picture and ends by the signal it was sent.
TEST(PictureOutput, ASignalDuringTheWriteLeavesNoTemporaryFile) {
  EndSignalsAtDefault defaults;
  for (int sig : EndSignalsAtDefault::kSignals) {
    TempDir dir, logs;
    const std::string output = dir.file("out.pdf"), previous = "the previous picture";
    write_file(output, previous);
    // A page this large takes the best part of a second to write.
    auto env = testing_support::environment({{"TYPELAB_OUTPUT", output},
                                             {"TYPELAB_SIZE", "6000x6000"},
                                             {"TYPELAB_TRACE", std::nullopt},
                                             {"DISPLAY", std::nullopt}});
    testing_support::Child child("tlheights", env, logs.file("stderr.txt"), testing_support::Child::Streams::Stderr);
    ASSERT_TRUE(child.started()) << child.start_error();
    bool seen = false;
    while (!seen && child.running()) {
      for (const std::string& n : names_in(dir.path())) seen = seen || n.rfind(".out.pdf.", 0) == 0;
      if (!seen) usleep(200);
    }
    ASSERT_TRUE(seen) << strsignal(sig) << ": the program ended before it wrote its picture";
    kill(child.pid(), sig);
    std::optional<int> status = child.wait(std::chrono::minutes(2));
    ASSERT_TRUE(status) << "tlheights did not end";
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == sig)
        << strsignal(sig) << ": " << testing_support::describe_status(*status) << "; " << child.output();
    EXPECT_EQ(read_file(output), previous) << strsignal(sig) << ": the previous picture was not kept";
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"out.pdf"})
        << strsignal(sig) << ": a temporary file was left";
  }
}

// The temporary file's name is the destination's, with a dot before and six
// characters after; where that would be too long for the folder, the
// destination's name is cut in the temporary's, never refused.
TEST(PictureOutput, ADestinationWithTheLongestNameIsWritten) {
  TempDir dir;
  const long name_max = pathconf(dir.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(name_max, 20);
  for (size_t length : {size_t(name_max), size_t(name_max) - 7, size_t(name_max) - 8}) {
    const std::string name = std::string(length - 4, 'n') + ".png";
    auto r = render("tlrule", "64x48", 96, {{"TYPELAB_OUTPUT", dir.file(name)}});
    EXPECT_EQ(r.exit_code, 0) << length << ": " << r.error;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{name}) << length;
    std::filesystem::remove(dir.file(name));
  }
}

}  // namespace

namespace {

// At a page scale this extreme cairo's analysis hands pixman rectangles
// past its range, and pixman logs them on standard error; the picture is
// still right, and the program says nothing.
TEST(PictureOutput, APdfAtAnExtremeScaleIsWrittenWithoutAWord) {
  TempDir dir;
  auto r = render("tlslant", "8000x8000", 2, {{"TYPELAB_OUTPUT", dir.file("out.pdf")}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.error, "");
  EXPECT_GT(read_file(dir.file("out.pdf")).size(), 1000u);
}

}  // namespace
