// Picture conversions with libvips: each loads from memory and saves to memory, no files.
#include "pictures/picture_convert.h"

#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "pictures/internal/picture_open.h"
#include "pictures/picture_decode.h"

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

}  // namespace

void start_vips() {
  static std::once_flag once;
  std::call_once(once, [] { VIPS_INIT("tavlen"); });
}

tavlen::Result<std::string> heif_to_jpeg(std::string_view heif_bytes) {
  static const char* kFailed = "Could not convert the HEIC photo. Export it as a JPEG and add that instead.";
  start_vips();
  Image photo;
  // Loaded by the HEIF loader by name, so that no other loader ever reads these bytes.
  if (vips_heifload_buffer(const_cast<char*>(heif_bytes.data()), heif_bytes.size(), &photo.image, nullptr) != 0) {
    vips_error_clear();
    return tavlen::err(kFailed);
  }
  // Only the header has been read: a photo too large for the store is refused before its pixels
  // are decoded.
  if (!fits_the_store(vips_image_get_width(photo.image), vips_image_get_height(photo.image))) return tavlen::err(kFailed);
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_jpegsave_buffer(photo.image, &buffer, &length, "Q", kJpegQuality, nullptr) != 0) {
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
  Image image;
  image.image = open_picture(bytes, origin);
  if (!image.image) return tavlen::err(vips_failure("Could not read the picture."));
  // Only the header has been read so far: a picture too large to hold is refused before its
  // pixels are decoded.
  std::uint64_t pixels = static_cast<std::uint64_t>(vips_image_get_width(image.image)) *
                         static_cast<std::uint64_t>(vips_image_get_height(image.image));
  if (max_pixels != 0 && pixels > max_pixels) return tavlen::err("The picture is too large to convert.");
  return save_png(image.image);
}

tavlen::Result<std::string> cover_jpeg(std::string_view bytes, double max_width, double max_height, int quality) {
  // The bytes outlive the image, which decodes from them lazily.
  Image image;
  image.image = open_picture(bytes);
  if (!image.image) return tavlen::err(vips_failure("Could not read the picture."));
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
  Image image;
  if (vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), &image.image, max_side, "height", max_side,
                            "size", VIPS_SIZE_DOWN, "no_rotate", TRUE, nullptr) != 0) {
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
