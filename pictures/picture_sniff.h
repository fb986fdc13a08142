// The real type of a picture's bytes: by its leading bytes, as the store names it and libvips reads
// it, and by libmagic from the content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tavlen::pictures {

// A picture's type by its leading bytes. It is found once, where bytes come in, and travels with
// them (`PreparedPicture`): the store names the file by it and libvips reads it with its one loader.
enum class PictureFormat : std::uint8_t { none, png, jpeg, gif, webp, tiff, heif, avif, svg, bmp };

// PNG, JPEG, GIF, WebP, TIFF, an ISO media file of a HEIF or AVIF brand, BMP with a header size
// Windows or OS/2 writes, or markup with an <svg> element near its start; none for anything else.
PictureFormat picture_format(std::string_view bytes);

// The extension a picture of this format is stored under: "png", "jpg", "gif", "webp", "avif" or
// "svg"; empty for a format the store does not keep (TIFF, HEIF, BMP) and for none.
std::string_view stored_extension(PictureFormat format);

// Whether a lower-case extension without its full stop names the format ("jpg" and "jpeg" both
// name JPEG), as a reader that picks its decoder by a file's name takes it.
bool extension_names(std::string_view extension, PictureFormat format);

// The MIME type libmagic reads from the bytes ("image/png", "text/html", ...), lower case;
// "application/octet-stream" when it cannot tell.
std::string sniff_mime_type(std::string_view bytes);

// Whether an SVG drawing stands on its own: it declares no document type and no entities, through
// which it could reach outside the file (or expand without bound).
bool svg_is_self_contained(std::string_view bytes);

// An SVG drawing as it may be read: the bytes unchanged when they declare no document type; the
// bytes without the declaration when it names only a public or system identifier, as drawing
// programs write the SVG 1.1 one (the DTD it names is never loaded, so it adds nothing); none
// when the declaration holds an internal subset, the drawing declares entities, or the
// declaration stands anywhere but before the drawing.
std::optional<std::string> svg_without_doctype(std::string_view bytes);

// The size in user units an SVG drawing's root element gives itself: its width and height when
// both are plain numbers (or in "px"), else its viewBox's when it names neither; none when it
// gives no such size or the bytes hold no root element.
std::optional<std::pair<double, double>> svg_declared_size(std::string_view bytes);

// The sentence of a drawing `svg_without_doctype` refuses.
inline constexpr const char* kSvgDeclarations =
    "This SVG drawing declares a document type or entities, which could reach outside the file, so it is not "
    "stored. Save it again without them.";

}  // namespace tavlen::pictures
