// The one libvips loader that reads the type of picture bytes.
#include "pictures/internal/picture_open.h"

#include <string>

#include "pictures/picture_convert.h"
#include "pictures/picture_sniff.h"

namespace tavlen::pictures {

VipsImage* open_picture(std::string_view bytes, PictureOrigin origin, VipsAccess access, VipsFailOn fail_on) {
  return open_picture(bytes, picture_format(bytes), origin, access, fail_on);
}

VipsImage* open_picture(std::string_view bytes, PictureFormat loader, PictureOrigin origin, VipsAccess access,
                        VipsFailOn fail_on) {
  start_vips();
  if ((loader == PictureFormat::heif || loader == PictureFormat::avif) && origin == PictureOrigin::outside) {
    vips_error(nullptr, "%s", kUnreadOutsidePictureType);
    return nullptr;
  }
  // The loaders read the buffer without writing to it; their signatures take it unqualified.
  void* data = const_cast<char*>(bytes.data());
  std::size_t size = bytes.size();
  // A drawing is read without its document type, whose DTD is never loaded; one that declares
  // entities or a subset of its own is not read at all. The bytes read stay with the image.
  std::string* drawing = nullptr;
  if (loader == PictureFormat::svg) {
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
    case PictureFormat::png: failed = vips_pngload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case PictureFormat::jpeg: failed = vips_jpegload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case PictureFormat::gif: failed = vips_gifload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case PictureFormat::webp: failed = vips_webpload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case PictureFormat::tiff: failed = vips_tiffload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case PictureFormat::heif:
    case PictureFormat::avif: failed = vips_heifload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case PictureFormat::svg: failed = vips_svgload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr); break;
    case PictureFormat::bmp:
      failed = vips_magickload_buffer(data, size, &image, "access", access, "fail_on", fail_on, nullptr);
      break;
    case PictureFormat::none:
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
