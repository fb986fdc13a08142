// The type of picture bytes by their leading bytes, and the one libvips loader that reads it.
#include "pictures/internal/picture_open.h"

#include <array>
#include <cstdint>
#include <string>

#include "pictures/picture_convert.h"
#include "pictures/picture_sniff.h"

namespace tavlen::pictures {

namespace {

enum class Loader { none, png, jpeg, gif, webp, tiff, heif, svg, bmp };

bool begins(std::string_view bytes, std::string_view prefix) { return bytes.starts_with(prefix); }

std::uint32_t le32(std::string_view b, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + i])) << (8 * i);
  return value;
}

// An ISO media file ("ftyp" box first) of a HEIF or AVIF brand.
bool heif_brand(std::string_view b) {
  static constexpr std::array<std::string_view, 12> kBrands = {"heic", "heix", "hevc", "hevx", "heim", "heis",
                                                               "hevm", "hevs", "mif1", "msf1", "avif", "avis"};
  if (b.size() < 12 || b.substr(4, 4) != "ftyp") return false;
  for (auto brand : kBrands)
    if (b.substr(8, 4) == brand) return true;
  return false;
}

// Markup that opens, after white space and a byte order mark, with "<" and has an <svg> element
// near its start; librsvg tells the rest.
bool svg_text(std::string_view b) {
  if (begins(b, "\xEF\xBB\xBF")) b.remove_prefix(3);
  const auto start = b.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || b[start] != '<') return false;
  return b.substr(0, 4096).find("<svg") != std::string_view::npos;
}

// "BM" and one of the info header sizes Windows and OS/2 write.
bool bmp_header(std::string_view b) {
  if (b.size() < 26 || !begins(b, "BM")) return false;
  const std::uint32_t info = le32(b, 14);
  return info == 12 || info == 16 || info == 40 || info == 52 || info == 56 || info == 64 || info == 108 ||
         info == 124;
}

Loader loader_for(std::string_view b) {
  if (begins(b, std::string_view("\x89PNG\r\n\x1a\n", 8))) return Loader::png;
  if (begins(b, "\xFF\xD8")) return Loader::jpeg;
  if (begins(b, "GIF87a") || begins(b, "GIF89a")) return Loader::gif;
  if (b.size() >= 12 && begins(b, "RIFF") && b.substr(8, 4) == "WEBP") return Loader::webp;
  if (begins(b, std::string_view("II*\0", 4)) || begins(b, std::string_view("MM\0*", 4)) ||
      begins(b, std::string_view("II+\0", 4)) || begins(b, std::string_view("MM\0+", 4)))
    return Loader::tiff;
  if (heif_brand(b)) return Loader::heif;
  if (bmp_header(b)) return Loader::bmp;
  if (svg_text(b)) return Loader::svg;
  return Loader::none;
}

}  // namespace

VipsImage* open_picture(std::string_view bytes, PictureOrigin origin, VipsAccess access, VipsFailOn fail_on) {
  start_vips();
  Loader loader = loader_for(bytes);
  if (loader == Loader::heif && origin == PictureOrigin::outside) {
    vips_error(nullptr, "%s", kUnreadOutsidePictureType);
    return nullptr;
  }
  // The loaders read the buffer without writing to it; their signatures take it unqualified.
  void* data = const_cast<char*>(bytes.data());
  std::size_t size = bytes.size();
  // A drawing is read without its document type, whose DTD is never loaded; one that declares
  // entities or a subset of its own is not read at all. The bytes read stay with the image.
  std::string* drawing = nullptr;
  if (loader == Loader::svg) {
    auto standalone = svg_without_doctype(bytes);
    if (!standalone) {
      vips_error(nullptr, "%s", kSvgDeclarations);
      return nullptr;
    }
    if (standalone->size() != bytes.size()) {
      drawing = new std::string(std::move(*standalone));
      data = drawing->data();
      size = drawing->size();
    }
  }
  VipsImage* image = nullptr;
  int failed = -1;
  switch (loader) {
    case Loader::png: failed = vips_pngload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case Loader::jpeg: failed = vips_jpegload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case Loader::gif: failed = vips_gifload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case Loader::webp: failed = vips_webpload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case Loader::tiff: failed = vips_tiffload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case Loader::heif: failed = vips_heifload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case Loader::svg: failed = vips_svgload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case Loader::bmp:
      failed = vips_magickload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr);
      break;
    case Loader::none:
      vips_error(nullptr, "%s", kUnreadPictureType);
      return nullptr;
  }
  if (failed != 0) {
    if (image) g_object_unref(image);
    delete drawing;
    return nullptr;
  }
  if (drawing)
    g_object_set_data_full(G_OBJECT(image), "tavlen-drawing", drawing, [](gpointer kept) { delete static_cast<std::string*>(kept); });
  return image;
}

}  // namespace tavlen::pictures
