// Whole decodes with libvips, strip by strip on the calling thread.
//
// Letting a threaded operation (vips_avg, a save, a copy to memory) pull the pixels was not
// reliable: when the decoder fails in one worker, libvips sometimes still reports success, so a
// truncated picture passed now and then. Reading the strips in order through one region keeps
// every step on this thread, and the decoder's failure is the answer of vips_region_prepare itself.
#include "pictures/picture_decode.h"

#include <vips/vips.h>

#include <algorithm>
#include <cstring>

#include "pictures/internal/picture_open.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_pixels.h"

namespace tavlen::pictures {

namespace {

constexpr int kStripHeight = 64;

// libvips' pending message, which is then cleared; `fallback` when it holds none.
std::string take_vips_message(const char* fallback) {
  std::string message = vips_error_buffer();
  vips_error_clear();
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  return message.empty() ? fallback : message;
}

// Prepares every strip of `image` in order through one region, handing each to `take` (which may
// be empty); false as soon as one fails, the reason in libvips' error buffer.
template <class Take>
bool read_strips(VipsImage* image, Take take) {
  const int width = vips_image_get_width(image);
  const int height = vips_image_get_height(image);
  if (width <= 0 || height <= 0) {
    vips_error("tavlen", "%s", "the picture has no pixels");
    return false;
  }
  VipsRegion* region = vips_region_new(image);
  if (!region) return false;
  bool ok = true;
  for (int top = 0; ok && top < height; top += kStripHeight) {
    VipsRect strip{0, top, width, std::min(kStripHeight, height - top)};
    ok = vips_region_prepare(region, &strip) == 0;
    if (ok) take(region, strip);
  }
  g_object_unref(region);
  return ok;
}

}  // namespace

tavlen::Result<VipsImageRef> read_into_memory(VipsImage* pipeline) {
  const auto line = static_cast<std::size_t>(VIPS_IMAGE_SIZEOF_LINE(pipeline));
  const auto height = static_cast<std::size_t>(std::max(0, vips_image_get_height(pipeline)));
  if (pipeline->Coding != VIPS_CODING_NONE) return tavlen::err("Could not read the picture: it is coded.");
  auto* pixels = static_cast<unsigned char*>(g_try_malloc(std::max<std::size_t>(1, line * height)));
  if (!pixels) return tavlen::err("Could not read the picture: not enough memory.");
  const bool read = read_strips(pipeline, [&](VipsRegion* region, const VipsRect& strip) {
    for (int y = strip.top; y < strip.top + strip.height; ++y)
      std::memcpy(pixels + static_cast<std::size_t>(y) * line, VIPS_REGION_ADDR(region, 0, y), line);
  });
  if (!read) {
    g_free(pixels);
    return tavlen::err(take_vips_message("Could not read the picture."));
  }
  VipsImage* image = vips_image_new_from_memory(pixels, line * height, pipeline->Xsize, pipeline->Ysize,
                                                pipeline->Bands, pipeline->BandFmt);
  if (!image) {
    g_free(pixels);
    return tavlen::err(take_vips_message("Could not read the picture."));
  }
  // The image borrows the pixels; they go with it.
  g_signal_connect(image, "postclose", G_CALLBACK(+[](VipsImage*, gpointer kept) { g_free(kept); }), pixels);
  image->Type = pipeline->Type;
  image->Xres = pipeline->Xres;
  image->Yres = pipeline->Yres;
  return VipsImageRef(image);
}

tavlen::Result<VipsImageRef> open_for_decode(std::string_view bytes, PictureOrigin origin, DecodeLimits limits) {
  if (bytes.empty()) return tavlen::err("The picture is empty.");
  // From memory, not by name: libvips would read "[...]" in a file name as loader options.
  VipsImageRef opened(open_picture(bytes, origin, VIPS_ACCESS_SEQUENTIAL, limits.fail_on));
  if (!opened) return tavlen::err(take_vips_message("Could not read the picture."));
  if (limits.store_size &&
      !fits_the_store(std::max(0, vips_image_get_width(opened.get())), std::max(0, vips_image_get_height(opened.get()))))
    return tavlen::err("The picture is too large to read.");
  return opened;
}

tavlen::Result<VipsImageRef> decode_picture(std::string_view bytes, PictureOrigin origin, DecodeLimits limits) {
  auto opened = open_for_decode(bytes, origin, limits);
  if (!opened) return opened.take_error();
  return read_into_memory(opened->get());
}

bool decodes_whole(std::string_view bytes) { return decodes_whole(bytes, picture_format(bytes)); }

bool decodes_whole(std::string_view bytes, PictureFormat format) {
  if (bytes.empty()) return false;
  // A picture cut short is refused, not padded out with grey; read once, top to bottom.
  VipsImageRef image(open_picture(bytes, format, PictureOrigin::book, VIPS_ACCESS_SEQUENTIAL, VIPS_FAIL_ON_TRUNCATED));
  const bool ok = image && vips_image_get_width(image.get()) <= kMaxPictureSide &&
                  vips_image_get_height(image.get()) <= kMaxPictureSide &&
                  read_strips(image.get(), [](VipsRegion*, const VipsRect&) {});
  if (!ok) vips_error_clear();
  return ok;
}

std::optional<PictureSize> picture_size(std::string_view bytes) { return picture_size(bytes, picture_format(bytes)); }

std::optional<PictureSize> picture_size(std::string_view bytes, PictureFormat format) {
  if (bytes.empty()) return std::nullopt;
  // Opening reads the header only; the pixels would be decoded when first asked for.
  VipsImage* image = open_picture(bytes, format, PictureOrigin::book, VIPS_ACCESS_SEQUENTIAL);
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
