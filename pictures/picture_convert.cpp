// Picture conversions with libvips: each loads from memory and saves to memory, no files.
#include "pictures/picture_convert.h"

#include <vips/vips.h>
// After vips.h, which it needs.
#include <vips/vector.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "pictures/internal/picture_open.h"
#include "pictures/picture_decode.h"
#include "pictures/picture_pixels.h"
#include "pictures/picture_sniff.h"

namespace tavlen::pictures {

namespace {

constexpr int kJpegQuality = 90;

// libvips' pending message, which is then cleared; `fallback` when it holds none.
std::string vips_failure(const char* fallback) {
  std::string message = vips_error_buffer();
  vips_error_clear();
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message.empty() ? fallback : message;
}

// Owns one VipsImage reference.
struct Image {
  VipsImage* image = nullptr;
  ~Image() {
    if (image) g_object_unref(image);
  }
};

// Replaces the image by the result of one operation; false when the operation failed.
template <class Op>
bool apply(Image& image, Op op) {
  VipsImage* out = nullptr;
  if (op(image.image, &out) != 0) return false;
  g_object_unref(image.image);
  image.image = out;
  return true;
}

std::string take_buffer(void* buffer, size_t length) {
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

tavlen::Result<std::string> save_png(VipsImage* image) {
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_pngsave_buffer(image, &buffer, &length, nullptr) != 0) return tavlen::err(vips_failure("Could not encode the picture as PNG."));
  return take_buffer(buffer, length);
}

bool is_drawing(VipsImage* image) {
  const char* loader = nullptr;
  return vips_image_get_string(image, "vips-loader", &loader) == 0 && loader &&
         std::string_view(loader).starts_with("svgload");
}

// A drawing whose size passes the limit has no pixels of its own (CAD and illustration programs
// size it by its viewBox alone, in their own units): it is drawn anew at kDrawingSide on its
// longer side, its proportions kept, never at its nominal size first.
tavlen::Result<std::string> drawing_to_png(std::string_view bytes, int width, int height) {
  auto drawing = svg_without_doctype(bytes);
  if (!drawing) return tavlen::err(kSvgDeclarations);
  // Its shorter side would be drawn less than a pixel wide.
  if (std::max(width, height) / kDrawingSide > std::min(width, height)) return tavlen::err(kDrawingOutOfProportion);
  const double scale = static_cast<double>(kDrawingSide) / std::max(width, height);
  // Read by the drawing loader by name, as open_picture chose it.
  Image image;
  if (vips_svgload_buffer(drawing->data(), drawing->size(), &image.image, "scale", scale, nullptr) != 0)
    return tavlen::err(vips_failure("Could not draw the picture."));
  if (!fits_the_store(vips_image_get_width(image.image), vips_image_get_height(image.image)))
    return tavlen::err("The picture is too large to convert.");
  // Drawn whole on this thread before the save, as every picture is read (pictures/picture_pixels.h).
  auto drawn = read_into_memory(image.image);
  if (!drawn) return drawn.take_error();
  return save_png(drawn->get());
}

}  // namespace

void start_vips() {
  static std::once_flag once;
  std::call_once(once, [] {
    VIPS_INIT("tavlen");
    // One thread per operation: the callers that work on many pictures at once do so on a small
    // pool of their own, and libvips' threads for each of them multiplied into hundreds of
    // threads and gigabytes of address space for a book with many pictures.
    vips_concurrency_set(1);
    // No run-time code generation: the library it uses for the vector paths (orc) is not safe
    // when two threads compile at once, and pictures are converted on several threads, where it
    // crashed now and then in orc_code_allocate_codemem while scaling. The plain paths are used.
    vips_vector_set_enabled(FALSE);
    // No operation is kept once its image is let go. Every picture is opened from bytes of its
    // own, so a kept operation was never asked for again, and each held its picture's drawn or
    // decoded tiles: an import of many drawings grew by about twice each drawing's pixels until
    // libvips' own limits (a hundred operations, 100 MB) were reached.
    vips_cache_set_max(0);
  });
}

tavlen::Result<std::string> heif_to_jpeg(std::string_view heif_bytes) {
  static const char* kFailed = "Could not convert the HEIC photo. Export it as a JPEG and add that instead.";
  start_vips();
  Image photo;
  // Loaded by the HEIF loader by name, so that no other loader ever reads these bytes.
  if (vips_heifload_buffer(const_cast<char*>(heif_bytes.data()), heif_bytes.size(), &photo.image, "access",
                           VIPS_ACCESS_SEQUENTIAL, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr) != 0) {
    vips_error_clear();
    return tavlen::err(kFailed);
  }
  // Only the header has been read: a photo too large for the store is refused before its pixels
  // are decoded.
  if (!fits_the_store(vips_image_get_width(photo.image), vips_image_get_height(photo.image))) return tavlen::err(kFailed);
  auto pixels = read_into_memory(photo.image);
  if (!pixels) return tavlen::err(kFailed);
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_jpegsave_buffer(pixels->get(), &buffer, &length, "Q", kJpegQuality, nullptr) != 0) {
    vips_error_clear();
    return tavlen::err(kFailed);
  }
  return take_buffer(buffer, length);
}

tavlen::Result<std::string> rgba_to_png(std::uint32_t width, std::uint32_t height, std::string_view pixels) {
  static const char* kMismatch = "clipboard image dimensions do not match byte length";
  std::uint64_t needed = static_cast<std::uint64_t>(width) * height;
  if (width != 0 && needed / width != height) return tavlen::err(kMismatch);
  if (needed > std::numeric_limits<std::uint64_t>::max() / 4) return tavlen::err(kMismatch);
  needed *= 4;
  if (pixels.size() < needed) return tavlen::err(kMismatch);
  if (width == 0 || height == 0 || width > VIPS_MAX_COORD || height > VIPS_MAX_COORD)
    return tavlen::err("The clipboard picture has no pixels.");
  start_vips();
  Image image;
  image.image = vips_image_new_from_memory_copy(pixels.data(), needed, static_cast<int>(width), static_cast<int>(height), 4,
                                                VIPS_FORMAT_UCHAR);
  if (!image.image) return tavlen::err(vips_failure("Could not read the clipboard picture."));
  image.image->Type = VIPS_INTERPRETATION_sRGB;
  return save_png(image.image);
}

tavlen::Result<std::string> picture_to_png(std::string_view bytes, std::uint64_t max_pixels, PictureOrigin origin) {
  // Opened once, the header alone read first: a picture too large to hold is refused before its
  // pixels are decoded, and the same image is then decoded whole, so a drawing's markup, which is
  // parsed whole when it is opened, is parsed once.
  auto opened = open_for_decode(bytes, origin, DecodeLimits{.store_size = false});
  if (!opened) return opened.take_error();
  VipsImage* header = opened->get();
  const int width = vips_image_get_width(header), height = vips_image_get_height(header);
  std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (is_drawing(header)) {
    // The drawing library answers a side past VIPS_MAX_COORD as one pixel, which would keep
    // nothing of the drawing's proportions.
    if (auto declared = svg_declared_size(bytes); declared && std::max(declared->first, declared->second) > VIPS_MAX_COORD)
      return tavlen::err(kDrawingOutOfProportion);
    if (max_pixels != 0 && (pixels > max_pixels || width > kMaxPictureSide || height > kMaxPictureSide)) {
      opened->reset();
      return drawing_to_png(bytes, width, height);
    }
  } else if (max_pixels != 0 && pixels > max_pixels) {
    return tavlen::err("The picture is too large to convert.");
  }
  if (!fits_the_store(std::max(0, width), std::max(0, height))) return tavlen::err("The picture is too large to read.");
  auto image = read_into_memory(header);
  if (!image) return image.take_error();
  opened->reset();
  return save_png(image->get());
}

tavlen::Result<std::string> cover_jpeg(std::string_view bytes, double max_width, double max_height, int quality) {
  // Decoded whole first, so a picture cut short never becomes a cover padded with grey.
  auto decoded = decode_picture(bytes);
  if (!decoded) return decoded.take_error();
  Image image;
  image.image = decoded->release();
  const int width = vips_image_get_width(image.image);
  const int height = vips_image_get_height(image.image);
  if (height > max_height) {
    const double scale = std::min(max_width / width, max_height / height);
    const long new_width = std::max(1L, std::lround(width * scale));
    const long new_height = std::max(1L, std::lround(height * scale));
    const double hscale = static_cast<double>(new_width) / width;
    const double vscale = static_cast<double>(new_height) / height;
    if (!apply(image, [&](VipsImage* in, VipsImage** out) { return vips_resize(in, out, hscale, "vscale", vscale, nullptr); })) {
      return tavlen::err(vips_failure("Could not scale the picture."));
    }
  }
  // 8-bit RGB: grey becomes three bands, transparency is dropped, deeper samples are narrowed.
  const bool converted =
      apply(image, [](VipsImage* in, VipsImage** out) {
        return vips_colourspace(in, out, VIPS_INTERPRETATION_sRGB, nullptr);
      }) &&
      (vips_image_get_bands(image.image) <= 3 || apply(image, [](VipsImage* in, VipsImage** out) {
         return vips_extract_band(in, out, 0, "n", 3, nullptr);
       })) &&
      apply(image, [](VipsImage* in, VipsImage** out) { return vips_cast_uchar(in, out, nullptr); });
  if (!converted) return tavlen::err(vips_failure("Could not convert the picture to RGB."));
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_jpegsave_buffer(image.image, &buffer, &length, "Q", quality, "strip", TRUE, nullptr) != 0) {
    return tavlen::err(vips_failure("Could not encode the picture as JPEG."));
  }
  return take_buffer(buffer, length);
}

tavlen::Result<std::optional<std::string>> scaled_to_fit(std::string_view bytes, int max_side) {
  Image header;
  header.image = open_picture(bytes, PictureOrigin::book, VIPS_ACCESS_SEQUENTIAL);
  if (!header.image) return tavlen::err(vips_failure("Could not read the picture."));
  if (vips_image_get_width(header.image) <= max_side && vips_image_get_height(header.image) <= max_side) {
    return std::optional<std::string>();
  }
  const char* loader = nullptr;
  if (vips_image_get_string(header.image, "vips-loader", &loader) != 0 || !loader) loader = "";
  const std::string_view format(loader);
  // The thumbnail operation asks the loader to shrink while decoding (JPEG and WebP by whole
  // factors) and reads the rest in order; the orientation is left for the reader to apply, as it
  // would have applied it to the original.
  // The thumbnail decodes on worker threads and writes grey where its decoder failed, so a picture
  // cut short is first read whole on this thread, strip by strip, which holds no more of it than a
  // strip; once it decodes whole, the thumbnail's decode cannot fail.
  if (!decodes_whole(bytes)) return tavlen::err("Could not scale the picture: it is damaged or cut short.");
  Image image;
  if (vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), &image.image, max_side, "height", max_side,
                            "size", VIPS_SIZE_DOWN, "no_rotate", TRUE, "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr) != 0) {
    return tavlen::err(vips_failure("Could not scale the picture."));
  }
  void* buffer = nullptr;
  size_t length = 0;
  int saved = -1;
  if (format.starts_with("jpeg")) {
    saved = vips_jpegsave_buffer(image.image, &buffer, &length, "Q", kJpegQuality, nullptr);
  } else if (format.starts_with("png")) {
    saved = vips_pngsave_buffer(image.image, &buffer, &length, nullptr);
  } else if (format.starts_with("webp")) {
    saved = vips_webpsave_buffer(image.image, &buffer, &length, "Q", kJpegQuality, nullptr);
  } else if (format.starts_with("gif")) {
    saved = vips_gifsave_buffer(image.image, &buffer, &length, nullptr);
  } else {
    return tavlen::err("Could not scale the picture: " + std::string(format.empty() ? "its type" : format) +
                       " pictures are not scaled.");
  }
  if (saved != 0) return tavlen::err(vips_failure("Could not encode the scaled picture."));
  return std::optional<std::string>(take_buffer(buffer, length));
}

}  // namespace tavlen::pictures
