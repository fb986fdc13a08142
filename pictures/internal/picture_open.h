// Opening picture bytes with libvips through the one loader of the type their leading bytes name.
//
// libvips would otherwise offer any bytes to every loader it has, ImageMagick's among them, and
// through it to dozens of decoders the store never needs (DjVu, PostScript, ...). Only the types a
// book keeps or converts on the way in are read: PNG, JPEG, GIF, WebP, TIFF, HEIF and AVIF, SVG
// and BMP (the last through ImageMagick, which then sees only bytes with a BMP header).
#pragma once

#include <vips/vips.h>

#include <string_view>

#include "pictures/picture_convert.h"
#include "pictures/picture_sniff.h"

namespace tavlen::pictures {

// The sentence of bytes of any other type (HEIF and AVIF from outside among them).
inline constexpr const char* kUnreadPictureType =
    "This is not a picture of a type that can be read: PNG, JPEG, GIF, WebP, TIFF, HEIF, AVIF, SVG or BMP.";
inline constexpr const char* kUnreadOutsidePictureType =
    "This is not a picture of a type that can be taken in: PNG, JPEG, GIF, WebP, TIFF, SVG or BMP.";

// The picture opened (only its header is read until its pixels are asked for), or null with the
// reason in libvips' error buffer. Calls `start_vips` first.
VipsImage* open_picture(std::string_view bytes, PictureOrigin origin = PictureOrigin::book,
                        VipsAccess access = VIPS_ACCESS_RANDOM, VipsFailOn fail_on = VIPS_FAIL_ON_NONE);
// The same for bytes whose format was already found (`picture_format` of the same bytes).
VipsImage* open_picture(std::string_view bytes, PictureFormat format, PictureOrigin origin = PictureOrigin::book,
                        VipsAccess access = VIPS_ACCESS_RANDOM, VipsFailOn fail_on = VIPS_FAIL_ON_NONE);

}  // namespace tavlen::pictures
