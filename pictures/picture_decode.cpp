// A whole decode with libvips, strip by strip on the calling thread.
//
// Letting a threaded operation (vips_avg) pull the pixels was not reliable: when the decoder fails
// in one worker, libvips sometimes still reports success, so a truncated picture passed now and
// then. Reading the strips in order through one region keeps every step on this thread, and the
// decoder's failure is the answer of vips_region_prepare itself.
#include "pictures/picture_decode.h"

#include <vips/vips.h>

#include <algorithm>

#include "pictures/internal/picture_open.h"
#include "pictures/picture_convert.h"

namespace tavlen::pictures {

namespace {

constexpr int kStripHeight = 64;

}  // namespace

bool decodes_whole(std::string_view bytes) {
  if (bytes.empty()) return false;
  // From memory, not by name: libvips would read "[...]" in a file name as loader options. A
  // picture cut short is refused, not padded out with grey; read once, top to bottom.
  VipsImage* image = open_picture(bytes, PictureOrigin::book, VIPS_ACCESS_SEQUENTIAL, VIPS_FAIL_ON_TRUNCATED);
  if (!image) {
    vips_error_clear();
    return false;
  }
  const int width = vips_image_get_width(image);
  const int height = vips_image_get_height(image);
  bool ok = width > 0 && height > 0 && width <= kMaxPictureSide && height <= kMaxPictureSide;
  VipsRegion* region = ok ? vips_region_new(image) : nullptr;
  ok = ok && region;
  for (int top = 0; ok && top < height; top += kStripHeight) {
    VipsRect strip{0, top, width, std::min(kStripHeight, height - top)};
    ok = vips_region_prepare(region, &strip) == 0;
  }
  if (region) g_object_unref(region);
  g_object_unref(image);
  if (!ok) vips_error_clear();
  return ok;
}

std::optional<PictureSize> picture_size(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  // Opening reads the header only; the pixels would be decoded when first asked for.
  VipsImage* image = open_picture(bytes, PictureOrigin::book, VIPS_ACCESS_SEQUENTIAL);
  if (!image) {
    vips_error_clear();
    return std::nullopt;
  }
  PictureSize size{vips_image_get_width(image), vips_image_get_height(image), {}};
  const char* loader = nullptr;
  if (vips_image_get_string(image, "vips-loader", &loader) == 0 && loader) {
    const std::string_view name(loader);
    size.format = std::string(name.substr(0, name.find("load")));
  }
  g_object_unref(image);
  return size;
}

}  // namespace tavlen::pictures
