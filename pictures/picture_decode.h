// Whether a picture's bytes decode whole: the check that tells a sound picture from one cut short.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pictures/picture_sniff.h"

namespace tavlen::pictures {

// True when libvips reads the bytes as a picture and every one of its pixels decodes; a file cut
// short or damaged in its pixels answers false. The same bytes always give the same answer: the
// pixels are read in order on the calling thread, so no worker thread can lose a decoder's error.
// A picture whose header claims more than `kMaxPictureSide` pixels on a side is refused before any
// pixel is read.
bool decodes_whole(std::string_view bytes);
// The same for bytes whose format was already found (`picture_format` of the same bytes).
bool decodes_whole(std::string_view bytes, PictureFormat format);

// The most pixels a picture may have on either side: the typesetting engine takes no more, and a
// few kilobytes claiming more would cost gigabytes of memory once decoded.
inline constexpr int kMaxPictureSide = 16384;
// The most pixels a stored picture may have in all: a photograph of the largest cameras has about
// a hundred million, while a small file claiming the most on both sides would cost gigabytes.
inline constexpr std::uint64_t kMaxPicturePixels = 100'000'000;
// Whether a picture of this size stays within both limits.
constexpr bool fits_the_store(std::uint64_t width, std::uint64_t height) {
  return width <= static_cast<std::uint64_t>(kMaxPictureSide) && height <= static_cast<std::uint64_t>(kMaxPictureSide) &&
         width * height <= kMaxPicturePixels;
}

struct PictureSize {
  int width = 0;
  int height = 0;
  // The format libvips read it as, by its loader's name: "png", "jpeg", "gif", "webp", "heif",
  // "tiff", ...
  std::string format;
};

// The one probe of a picture's size: the width, height and format its header gives, read by
// libvips without decoding any pixel; none when libvips does not read the bytes as a picture.
std::optional<PictureSize> picture_size(std::string_view bytes);
// The same for bytes whose format was already found.
std::optional<PictureSize> picture_size(std::string_view bytes, PictureFormat format);

}  // namespace tavlen::pictures
