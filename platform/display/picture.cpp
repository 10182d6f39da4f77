#include "display/picture.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <vector>

#include "core/cairo_ptr.h"
#include "core/files.h"

namespace tl::display {
namespace {

// --- PNG ---------------------------------------------------------------------

// What libpng's callbacks share: the file, and libpng's own message when
// the failure is not the file's.
struct PngSink {
  ReplaceFile* out;
  char message[200] = "";
};

[[noreturn]] void png_failed(png_structp png, png_const_charp message) {
  auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
  (void)std::snprintf(sink->message, sizeof sink->message, "%s", message);  // a long message is cut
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
    (void)std::fflush(stderr);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null < 0) return;
    saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
    if (saved_ >= 0) dup2(null, STDERR_FILENO);
    close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    (void)std::fflush(stderr);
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
  if (stat(folder.c_str(), &st) != 0) return error_text(errno);
  if (!S_ISDIR(st.st_mode)) return error_text(ENOTDIR);
  // The temporary file is made in the folder, then renamed.
  if (access(folder.c_str(), W_OK | X_OK) != 0) return error_text(errno);
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return error_text(EISDIR);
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
  if (out.error()) return error_text(out.error());
  PngSink sink{&out};
  PngWriter writer(&sink);
  if (!writer.ok()) return error_text(ENOMEM);
  std::vector<unsigned char> row(size_t(width) * 4);
  if (!png_rows(writer.png(), writer.info(), image, row.data()))
    return out.error() ? error_text(out.error()) : std::string("libpng: ") + sink.message;
  if (!out.commit()) return error_text(out.error());
  return {};
}

std::string write_vector(cairo_surface_t* recording, int width, int height, int dpi, PictureFormat format,
                         const std::string& path) {
  ReplaceFile out(path);
  if (out.error()) return error_text(out.error());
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
  if (out.error()) return error_text(out.error());
  if (status != CAIRO_STATUS_SUCCESS) return std::string("cairo: ") + cairo_status_to_string(status);
  if (!out.commit()) return error_text(out.error());
  return {};
}

}  // namespace tl::display
