// Picture conversions done in memory with libvips: HEIC and HEIF photos to JPEG, clipboard pixels
// and other decodable pictures to PNG. Every picture is read only by the loader of its type
// (pictures/internal/picture_open.h): PNG, JPEG, GIF, WebP, TIFF, HEIF, AVIF, SVG or BMP.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tavlen::pictures {

// Starts libvips once per process; every caller of libvips calls it first. Safe from any thread.
void start_vips();

// A HEIC or HEIF photo as a JPEG of quality 90, decoded whole first, so a photo cut short is
// refused. The error is the conversion's failure sentence.
tavlen::Result<std::string> heif_to_jpeg(std::string_view heif_bytes);

// Width x height pixels of 8-bit RGBA, row by row, as a PNG. Fails when fewer than
// width x height x 4 bytes are given or that product overflows.
tavlen::Result<std::string> rgba_to_png(std::uint32_t width, std::uint32_t height, std::string_view pixels);

// Where converted picture bytes come from: a book's own pictures may be of any type it stores,
// AVIF among them; pictures taken in from outside (an import, the web) are converted only from
// the types that arrive so (BMP, TIFF, SVG, ...), so the HEIF and AVIF decoder never reads them.
enum class PictureOrigin { book, outside };

// The longer side of a drawing whose own size passes the limit, as it is drawn in its place: what a
// page needs of a picture in its text, 8 inches at 300 dots an inch, wider than the text of the
// largest page printed (A4, US letter). Drawn at 4,096 the pixels of one small drawing took 170 MB
// at their peak, and the print writer scales every picture to its page anyway.
inline constexpr int kDrawingSide = 2400;

// The sentence of a drawing that cannot be drawn in its proportions: its shorter side would be
// less than a pixel at kDrawingSide, or it is larger than the drawing library measures.
inline constexpr const char* kDrawingOutOfProportion =
    "This SVG drawing is too long and thin, or too large, to be drawn in its proportions.";

// A picture of those types (BMP, TIFF, ...) as a PNG, decoded whole first (pictures/picture_pixels.h),
// so one cut short is refused; the error is libvips' message. With `max_pixels`, a picture whose
// header names more pixels is refused before it is decoded; a drawing (SVG), which has no pixels
// of its own, is then drawn at kDrawingSide on its longer side, as it is when a side passes
// kMaxPictureSide. A drawing too long and thin to keep its proportions so is refused.
tavlen::Result<std::string> picture_to_png(std::string_view bytes, std::uint64_t max_pixels = 0,
                                           PictureOrigin origin = PictureOrigin::book);

// A picture as an opaque 8-bit RGB JPEG of `quality`, without metadata: one taller than
// `max_height` is scaled to fit within `max_width` x `max_height` (aspect kept, sides rounded half
// away from zero, at least 1), a smaller one keeps its size. The cover of a recent book is made
// so. A picture cut short is refused. The error is libvips' message.
tavlen::Result<std::string> cover_jpeg(std::string_view bytes, double max_width, double max_height, int quality);

// A JPEG, PNG, WebP or GIF picture larger than `max_side` pixels on its longer side, scaled down
// to fit within `max_side` x `max_side` (aspect kept) and encoded again in its own format, so a
// reader that picks its decoder by the file's name still reads it; none when it already fits.
// The decoder shrinks while it reads and the pixels stream through, so memory stays near that of
// the result whatever the header claims. A picture cut short or damaged in its pixels is refused.
// The error is libvips' message.
tavlen::Result<std::optional<std::string>> scaled_to_fit(std::string_view bytes, int max_side);

}  // namespace tavlen::pictures
