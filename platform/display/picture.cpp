#include "display/picture.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fcntl.h>
#include <limits.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/cairo_ptr.h"

namespace tl::display {
namespace {

std::string folder_of(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string reason(int error) { return std::strerror(error ? error : EIO); }

// --- The temporary file and the signals that end the process ---------------
//
// A program told to end (SIGTERM, SIGINT, SIGHUP) while it writes a picture
// removes the temporary file before it ends by the signal. The handler may
// only make async-signal-safe calls, so the one name it removes lives in a
// static buffer, set and cleared while those signals are blocked.

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
char pending_temp[PATH_MAX + 1];
struct sigaction saved_actions[3];
bool handling[3];

void remove_temp_and_end(int sig) {
  if (pending_temp[0]) unlink(pending_temp);
  signal(sig, SIG_DFL);
  raise(sig);  // delivered with its usual effect once the handler returns
}

// Blocks the ending signals while it lives.
class EndSignalsBlocked {
 public:
  EndSignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kEndSignals) sigaddset(&set, sig);
    sigprocmask(SIG_BLOCK, &set, &saved_);
  }
  ~EndSignalsBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  EndSignalsBlocked(const EndSignalsBlocked&) = delete;
  EndSignalsBlocked& operator=(const EndSignalsBlocked&) = delete;

 private:
  sigset_t saved_;
};

// Called with the signals blocked. A signal the process ignores (nohup)
// stays ignored.
void guard_temp(const std::string& name) {
  std::snprintf(pending_temp, sizeof pending_temp, "%s", name.c_str());
  struct sigaction action {};
  action.sa_handler = remove_temp_and_end;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) {
    sigaction(kEndSignals[i], nullptr, &saved_actions[i]);
    handling[i] = saved_actions[i].sa_handler != SIG_IGN;
    if (handling[i]) sigaction(kEndSignals[i], &action, nullptr);
  }
}

void unguard_temp() {
  for (int i = 0; i < 3; ++i)
    if (handling[i]) sigaction(kEndSignals[i], &saved_actions[i], nullptr);
  pending_temp[0] = '\0';
}

// The temporary's name: "." + the destination's name + ".XXXXXX" in the
// same folder, with the destination's name cut short where that would pass
// the longest name the folder takes, or the longest path, so the temporary
// fits wherever the destination fits.
std::string temp_name_for(const std::string& path) {
  const std::string folder = folder_of(path);
  std::string base = path.substr(path.rfind('/') + 1);
  long name_max = pathconf(folder.c_str(), _PC_NAME_MAX);
  if (name_max <= 0) name_max = NAME_MAX;
  const size_t extra = 8;  // "." and ".XXXXXX"
  if (base.size() + extra > size_t(name_max) || path.size() + extra >= PATH_MAX)
    base.resize(base.size() > extra ? base.size() - extra : 0);
  return folder + "/." + base + ".XXXXXX";
}

// A file written under a temporary name beside its destination and renamed
// over it by commit(); if commit() is never reached, or fails, the
// temporary file goes and the destination is untouched. No fsync: the
// rename already protects the previous picture from a failed write, and a
// picture lost to a power cut is made again by running the program.
// A destination that is a symbolic link is replaced, not written through.
class ReplaceFile {
 public:
  explicit ReplaceFile(const std::string& path) : path_(path), temp_(temp_name_for(path)) {
    int fd;
    {
      EndSignalsBlocked blocked;
      fd = mkstemp(temp_.data());
      if (fd >= 0) guard_temp(temp_);
    }
    if (fd < 0) {
      error_ = errno;
      temp_.clear();
      return;
    }
    // mkstemp makes the file private; give it the mode a new file gets.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "wb");
    if (!file_) {
      error_ = errno;
      close(fd);
    }
  }
  ~ReplaceFile() {
    if (file_) std::fclose(file_);
    if (temp_.empty()) return;
    EndSignalsBlocked blocked;
    unlink(temp_.c_str());
    unguard_temp();
  }
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  FILE* file() const { return file_; }
  int error() const { return error_; }
  // Keeps the first failure: the later ones follow from it.
  void fail(int error) {
    if (!error_) error_ = error ? error : EIO;
  }
  bool write(const void* data, size_t n) {
    if (error_) return false;
    if (std::fwrite(data, 1, n, file_) == n) return true;
    fail(errno);
    return false;
  }

  bool commit() {
    if (error_) return false;
    if (std::fflush(file_) != 0) fail(errno);
    FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0) fail(errno);
    if (error_) return false;
    EndSignalsBlocked blocked;
    if (std::rename(temp_.c_str(), path_.c_str()) != 0) {
      fail(errno);
      return false;
    }
    unguard_temp();
    temp_.clear();
    return true;
  }

 private:
  std::string path_, temp_;
  FILE* file_ = nullptr;
  int error_ = 0;
};

// --- PNG ---------------------------------------------------------------------

// What libpng's callbacks share: the file, and libpng's own message when
// the failure is not the file's.
struct PngSink {
  ReplaceFile* out;
  char message[200] = "";
};

[[noreturn]] void png_failed(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  std::snprintf(sink->message, sizeof sink->message, "%s", message);
  png_longjmp(png, 1);
}

void png_warned(png_structp, png_const_charp) {}

void png_write(png_structp png, png_bytep data, size_t n) {
  auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
  if (!sink->out->write(data, n)) png_error(png, "write failed");
}

void png_flush(png_structp) {}

// The owner of libpng's write and info structures.
class PngWriter {
 public:
  explicit PngWriter(PngSink* sink)
      : png_(png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, png_failed, png_warned)),
        info_(png_ ? png_create_info_struct(png_) : nullptr) {
    if (png_) png_set_write_fn(png_, sink, png_write, png_flush);
  }
  ~PngWriter() { png_destroy_write_struct(&png_, info_ ? &info_ : nullptr); }
  PngWriter(const PngWriter&) = delete;
  PngWriter& operator=(const PngWriter&) = delete;
  bool ok() const { return png_ && info_; }
  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_;
  png_infop info_;
};

// Whether every pel of an RGB24 image is a grey (red, green and blue
// equal): text on a plain ground mostly is, and a grey PNG holds a third
// of the bytes to compress.
bool all_grey(const unsigned char* data, int width, int height, int stride) {
  for (int y = 0; y < height; ++y) {
    const auto* px = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
    uint32_t odd = 0;
    for (int x = 0; x < width; ++x) {
      const uint32_t p = px[x];
      odd |= ((p >> 16) ^ p) & 0xFF;
      odd |= ((p >> 8) ^ p) & 0xFF;
    }
    if (odd) return false;
  }
  return true;
}

enum class PngPels { Grey, Rgb, Rgba };

// cairo's pixels, native-endian 0xAARRGGBB words, as PNG's bytes: grey or
// RGB for RGB24, unpremultiplied RGBA for ARGB32 (the conversion cairo's
// own PNG writer makes, so the pixels read back the same).
void convert_row(const unsigned char* src, int width, PngPels pels, unsigned char* out) {
  const auto* px = reinterpret_cast<const uint32_t*>(src);
  if (pels == PngPels::Grey) {
    for (int x = 0; x < width; ++x) out[x] = uint8_t(px[x]);
    return;
  }
  const bool alpha = pels == PngPels::Rgba;
  for (int x = 0; x < width; ++x) {
    uint32_t p = px[x];
    unsigned r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    if (!alpha) {
      *out++ = uint8_t(r);
      *out++ = uint8_t(g);
      *out++ = uint8_t(b);
      continue;
    }
    unsigned a = p >> 24;
    if (a == 0) {
      r = g = b = 0;
    } else {
      r = (r * 255 + a / 2) / a;
      g = (g * 255 + a / 2) / a;
      b = (b * 255 + a / 2) / a;
    }
    *out++ = uint8_t(r);
    *out++ = uint8_t(g);
    *out++ = uint8_t(b);
    *out++ = uint8_t(a);
  }
}

// libpng reports a failure by a long jump back into this frame, which
// therefore owns nothing that needs a destructor. Compression level 1
// without row filters: several times faster than zlib's default level with
// adaptive filters, and for text on a plain ground no larger.
bool png_rows(png_structp png, png_infop info, cairo_surface_t* image, unsigned char* row) {
  if (setjmp(png_jmpbuf(png))) return false;
  const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  const PngPels pels = cairo_image_surface_get_format(image) == CAIRO_FORMAT_ARGB32 ? PngPels::Rgba
                       : all_grey(data, width, height, stride)                      ? PngPels::Grey
                                                                                    : PngPels::Rgb;
  const int type = pels == PngPels::Grey  ? PNG_COLOR_TYPE_GRAY
                   : pels == PngPels::Rgb ? PNG_COLOR_TYPE_RGB
                                          : PNG_COLOR_TYPE_RGB_ALPHA;
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    convert_row(data + size_t(y) * size_t(stride), width, pels, row);
    png_write_row(png, row);
  }
  png_write_end(png, info);
  return true;
}

// --- SVG and PDF -------------------------------------------------------------

// pixman logs "*** BUG ***" lines on standard error when cairo's analysis
// of a PDF page at an extreme scale (1 or 2 dpi, or a client of tens of
// thousands of pels) passes it rectangles beyond its range; the picture is
// still right, and the lines say nothing the user can act on. Standard
// error points at /dev/null while cairo writes the file.
class QuietStderr {
 public:
  QuietStderr() {
    std::fflush(stderr);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0) dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

cairo_status_t write_stream(void* closure, const unsigned char* data, unsigned int n) {
  return static_cast<ReplaceFile*>(closure)->write(data, n) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

std::optional<PictureFormat> picture_format(const std::string& path) {
  if (path.size() < 5 || path.back() == '/') return std::nullopt;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  if (ext == ".png") return PictureFormat::Png;
  if (ext == ".svg") return PictureFormat::Svg;
  if (ext == ".pdf") return PictureFormat::Pdf;
  return std::nullopt;
}

std::string cannot_write(const std::string& path) {
  const std::string folder = folder_of(path);
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) return reason(errno);
  if (!S_ISDIR(st.st_mode)) return reason(ENOTDIR);
  // The temporary file is made in the folder, then renamed.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return reason(errno);
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return reason(EISDIR);
  return {};
}

std::string write_png(cairo_surface_t* image, const std::string& path) {
  cairo_surface_flush(image);
  cairo_format_t format = cairo_image_surface_get_format(image);
  if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
    return "the picture's pixel format cannot be written as PNG";
  const int width = cairo_image_surface_get_width(image);
  if (width <= 0 || cairo_image_surface_get_height(image) <= 0) return "a picture of no area cannot be written as PNG";

  ReplaceFile out(path);
  if (out.error()) return reason(out.error());
  PngSink sink{&out};
  PngWriter writer(&sink);
  if (!writer.ok()) return reason(ENOMEM);
  std::vector<unsigned char> row(size_t(width) * 4);
  if (!png_rows(writer.png(), writer.info(), image, row.data()))
    return out.error() ? reason(out.error()) : std::string("libpng: ") + sink.message;
  if (!out.commit()) return reason(out.error());
  return {};
}

std::string write_vector(cairo_surface_t* recording, int width, int height, int dpi, PictureFormat format,
                         const std::string& path) {
  ReplaceFile out(path);
  if (out.error()) return reason(out.error());
  // SVG: one user unit, a CSS pixel, per pel. PDF: points, so the page has
  // the client's size at the font resolution and 12-point text measures 12
  // points.
  const double scale = format == PictureFormat::Pdf ? 72.0 / dpi : 1.0;
  SurfacePtr target(format == PictureFormat::Svg
                        ? cairo_svg_surface_create_for_stream(write_stream, &out, width, height)
                        : cairo_pdf_surface_create_for_stream(write_stream, &out, width * scale, height * scale));
  if (format == PictureFormat::Svg) cairo_svg_surface_set_document_unit(target.get(), CAIRO_SVG_UNIT_PX);
  QuietStderr quiet;
  {
    CairoPtr cr(cairo_create(target.get()));
    cairo_scale(cr.get(), scale, scale);
    cairo_set_source_surface(cr.get(), recording, 0, 0);
    cairo_paint(cr.get());
  }
  cairo_surface_finish(target.get());
  const cairo_status_t status = cairo_surface_status(target.get());
  if (out.error()) return reason(out.error());
  if (status != CAIRO_STATUS_SUCCESS) return std::string("cairo: ") + cairo_status_to_string(status);
  if (!out.commit()) return reason(out.error());
  return {};
}

}  // namespace tl::display
