// Picture optimisation with libvips. The type of a picture is read from its bytes, never from its
// name; only JPEG, PNG, WebP, BMP and TIFF bytes are ever decoded, so a file of another kind
// (a text file with a picture's name) never reaches a loader that might make something of it.
#include "epub/picture_optimise.h"

#include <vips/vips.h>

#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <future>
#include <memory>
#include <new>
#include <thread>

#include "common/applog.h"
#include "common/atomic_file.h"
#include "common/text.h"
#include "epub/svg_scripts.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_decode.h"
#include "pictures/picture_pixels.h"
#include "pictures/picture_sniff.h"

namespace tavlen::epub {

namespace fs = std::filesystem;

namespace {

constexpr int kQuality = 82;
constexpr int kFadedQuality = 90;

enum class Format { jpeg, png, gif, svg, webp, bmp, tiff, other };

// The first 1,024 bytes, after a byte-order mark and white space, open a tag and name "<svg".
bool looks_like_svg(std::string_view bytes) {
  std::string_view head = bytes.substr(0, 1024);
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  const auto start = head.find_first_not_of(" \t\r\n");
  if (start == std::string_view::npos || head[start] != '<') return false;
  return ascii_lower(head).find("<svg") != std::string::npos;
}

Format format_of(std::string_view mime, std::string_view bytes) {
  if (mime == "image/jpeg") return Format::jpeg;
  if (mime == "image/png") return Format::png;
  if (mime == "image/gif") return Format::gif;
  if (mime == "image/webp") return Format::webp;
  if (mime == "image/bmp" || mime == "image/x-ms-bmp") return Format::bmp;
  if (mime == "image/tiff") return Format::tiff;
  if (mime == "image/svg+xml" || ((mime == "text/xml" || mime == "application/xml" || mime == "text/plain") && looks_like_svg(bytes))) {
    return Format::svg;
  }
  return Format::other;
}

// The extension of the bytes as they are, for the types a package may carry.
std::optional<std::string> carried_ext(Format format) {
  switch (format) {
    case Format::jpeg: return "jpg";
    case Format::png: return "png";
    case Format::gif: return "gif";
    case Format::svg: return "svg";
    case Format::webp: return "webp";
    default: return std::nullopt;
  }
}

struct Unref {
  void operator()(VipsImage* image) const { g_object_unref(image); }
};
using Image = std::unique_ptr<VipsImage, Unref>;

// Takes libvips' pending message away so it cannot be mistaken for a later failure's.
void forget_vips_error() { vips_error_clear(); }

Image to_srgb_uchar(VipsImage* in) {
  VipsImage* srgb = nullptr;
  if (vips_colourspace(in, &srgb, VIPS_INTERPRETATION_sRGB, nullptr) != 0) return nullptr;
  Image kept(srgb);
  if (srgb->BandFmt == VIPS_FORMAT_UCHAR) return kept;
  VipsImage* cast = nullptr;
  if (vips_cast_uchar(srgb, &cast, nullptr) != 0) return nullptr;
  return Image(cast);
}

// The picture blended into the fade colour as 8-bit RGBA; alpha is kept.
Image faded(VipsImage* in, std::uint8_t opacity, const std::array<std::uint8_t, 3>& colour) {
  Image srgb = to_srgb_uchar(in);
  if (!srgb) return nullptr;
  Image rgba;
  if (srgb->Bands == 4) {
    rgba = std::move(srgb);
  } else if (srgb->Bands == 3) {
    VipsImage* joined = nullptr;
    if (vips_bandjoin_const1(srgb.get(), &joined, 255.0, nullptr) != 0) return nullptr;
    rgba.reset(joined);
  } else {
    return nullptr;
  }
  size_t size = 0;
  auto* pixels = static_cast<std::uint8_t*>(vips_image_write_to_memory(rgba.get(), &size));
  if (!pixels) return nullptr;
  for (size_t i = 0; i + 3 < size; i += 4) {
    for (size_t c = 0; c < 3; ++c) pixels[i + c] = faded_channel(pixels[i + c], opacity, colour[c]);
  }
  VipsImage* out = vips_image_new_from_memory_copy(pixels, size, rgba->Xsize, rgba->Ysize, 4, VIPS_FORMAT_UCHAR);
  g_free(pixels);
  if (!out) return nullptr;
  out->Type = VIPS_INTERPRETATION_sRGB;
  return Image(out);
}

struct Size {
  int width = 0;
  int height = 0;
};

// The size a w x h picture takes to fit within cap x cap, keeping its aspect ratio; none when it
// fits already.
std::optional<Size> fitted_size(int w, int h, std::uint32_t cap) {
  if (cap == 0 || (static_cast<std::uint32_t>(w) <= cap && static_cast<std::uint32_t>(h) <= cap)) return std::nullopt;
  const double ratio = std::min(static_cast<double>(cap) / w, static_cast<double>(cap) / h);
  return Size{static_cast<int>(std::max(1L, std::lround(w * ratio))), static_cast<int>(std::max(1L, std::lround(h * ratio)))};
}

// Scaled to `size`; alpha is premultiplied meanwhile so no dark fringe grows at transparent edges.
Image fitted(Image in, std::optional<Size> size) {
  if (!size) return in;
  const int w = in->Xsize;
  const int h = in->Ysize;
  const int nw = size->width;
  const int nh = size->height;
  if (nw == w && nh == h) return in;
  const bool alpha = vips_image_hasalpha(in.get());
  Image source = std::move(in);
  const VipsBandFormat format = source->BandFmt;
  if (alpha) {
    VipsImage* pre = nullptr;
    if (vips_premultiply(source.get(), &pre, nullptr) != 0) return nullptr;
    source.reset(pre);
  }
  VipsImage* resized = nullptr;
  if (vips_resize(source.get(), &resized, static_cast<double>(nw) / w, "vscale", static_cast<double>(nh) / h, "kernel",
                  VIPS_KERNEL_LANCZOS3, nullptr) != 0) {
    return nullptr;
  }
  Image out(resized);
  if (alpha) {
    VipsImage* un = nullptr;
    if (vips_unpremultiply(out.get(), &un, nullptr) != 0) return nullptr;
    out.reset(un);
  }
  if (out->BandFmt != format) {
    VipsImage* cast = nullptr;
    if (vips_cast(out.get(), &cast, format, nullptr) != 0) return nullptr;
    out.reset(cast);
  }
  return out;
}

std::optional<std::string> taken(void* buffer, size_t length) {
  std::string bytes(static_cast<const char*>(buffer), length);
  g_free(buffer);
  return bytes;
}

std::optional<std::string> as_png(VipsImage* image) {
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_pngsave_buffer(image, &buffer, &length, nullptr) != 0) return std::nullopt;
  return taken(buffer, length);
}

// From the RGB channels, converted to 8-bit sRGB.
std::optional<std::string> as_jpeg(VipsImage* image, int quality) {
  Image rgb = to_srgb_uchar(image);
  if (!rgb) return std::nullopt;
  if (rgb->Bands > 3) {
    VipsImage* three = nullptr;
    if (vips_extract_band(rgb.get(), &three, 0, "n", 3, nullptr) != 0) return std::nullopt;
    rgb.reset(three);
  }
  void* buffer = nullptr;
  size_t length = 0;
  if (vips_jpegsave_buffer(rgb.get(), &buffer, &length, "Q", quality, nullptr) != 0) return std::nullopt;
  return taken(buffer, length);
}

struct Encoded {
  std::string bytes;
  std::string ext;
};

// Decoded, faded when asked, fitted and encoded; nothing when any step fails.
std::optional<Encoded> reencoded(const std::string& bytes, Format format, std::uint32_t cap,
                                 std::optional<std::uint8_t> fade, bool faded_as_jpeg, const OptimiseParams& params) {
  pictures::start_vips();
  // Read top to bottom once, so a large picture is never held whole in memory.
  VipsImage* loaded = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL,
                                                 "fail_on", VIPS_FAIL_ON_TRUNCATED, nullptr);
  if (!loaded) return std::nullopt;
  Image image(loaded);
  const std::optional<Size> size = fitted_size(image->Xsize, image->Ysize, cap);
  // A JPEG far above its cap is decoded at a half, a quarter or an eighth of its size, which costs
  // that much less memory and time, as long as the decoded picture is still no smaller than the result.
  if (size && format == Format::jpeg) {
    int shrink = 8;
    auto shrunk_side = [&](int side) { return (side + shrink - 1) / shrink; };
    while (shrink > 1 && (shrunk_side(image->Xsize) < size->width || shrunk_side(image->Ysize) < size->height)) shrink /= 2;
    if (shrink > 1) {
      VipsImage* smaller = vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL,
                                                      "fail_on", VIPS_FAIL_ON_TRUNCATED, "shrink", shrink, nullptr);
      if (!smaller) return std::nullopt;
      image.reset(smaller);
    }
  }
  // Fitted before fading: the fade holds the whole picture in memory.
  image = fitted(std::move(image), size);
  if (!image) return std::nullopt;
  // Decoded whole on this thread before the savers pull it on their workers, which could lose a
  // decoder's failure and write a picture cut short padded with grey.
  auto whole = pictures::read_into_memory(image.get());
  if (!whole) return std::nullopt;
  image.reset(whole->release());
  if (fade) {
    if (Image blended = faded(image.get(), *fade, params.fade_colour)) image = std::move(blended);
    else forget_vips_error();  // delivered unfaded
  }
  const bool png = fade ? !faded_as_jpeg : (vips_image_hasalpha(image.get()) || format == Format::png);
  const int quality = fade ? kFadedQuality : kQuality;
  auto out = png ? as_png(image.get()) : as_jpeg(image.get(), quality);
  if (!out) return std::nullopt;
  return Encoded{std::move(*out), png ? "png" : "jpg"};
}

std::string lower_ext(const fs::path& path) {
  std::string ext = path.extension().string();
  if (!ext.empty()) ext.erase(0, 1);
  return ascii_lower(ext);
}

// Whether a name's extension (lower case) already names the type of `ext`.
bool ext_names(std::string_view name_ext, std::string_view ext) {
  return name_ext == ext || (ext == "jpg" && name_ext == "jpeg");
}

// Pictures prepared at once by every export of the process together: each holds a decoded
// picture, so the pool is kept small whatever the number of cores.
constexpr unsigned kPictureWorkers = 3;

asio::thread_pool& work_pool() {
  static asio::thread_pool pool(std::clamp(std::thread::hardware_concurrency(), 1U, kPictureWorkers));
  return pool;
}

// Address space one picture worker may take at once: the allocator arena glibc reserves whole
// for each thread, the stacks of libvips' threads for the picture, and the decoded picture.
constexpr std::uint64_t kWorkerNeed = 192ULL << 20;

// How many pictures the process's address-space limit leaves room for at once: all the pool's
// without a limit. libvips and GLib end the process when an allocation fails, so the room is
// measured before they start rather than met as a failure.
unsigned workers_with_room() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kPictureWorkers;
  std::ifstream status("/proc/self/status");
  std::string line;
  std::uint64_t used = 0;
  while (std::getline(status, line)) {
    if (line.rfind("VmSize:", 0) == 0) used = std::stoull(line.substr(7)) * 1024;
  }
  if (used >= limit.rlim_cur) return 0;
  return static_cast<unsigned>(std::min<std::uint64_t>(kPictureWorkers, (limit.rlim_cur - used) / kWorkerNeed));
}

}  // namespace

std::uint32_t body_cap_for(compile::ExportTarget target) {
  switch (target) {
    case compile::ExportTarget::kindle: return 1236;
    case compile::ExportTarget::apple: return 2048;
    case compile::ExportTarget::kobo: return 1264;
    case compile::ExportTarget::print: return 0;
    default: return 1600;
  }
}

std::uint8_t faded_channel(std::uint8_t value, std::uint8_t opacity, std::uint8_t into) {
  const float w = static_cast<float>(std::min<std::uint8_t>(opacity, 100)) / 100.0F;
  const float blended = std::round(static_cast<float>(value) * w + static_cast<float>(into) * (1.0F - w));
  return static_cast<std::uint8_t>(std::clamp(blended, 0.0F, 255.0F));
}

Result<DeliveredPicture> optimise_picture(const OptimiseParams& params, const PictureEntry& entry) {
  const fs::path package(entry.package_path);
  const std::string name = package.filename().string();
  const std::uint32_t cap =
      params.cover_path == entry.package_path ? params.cover_cap : params.body_cap;
  auto read = read_file(entry.source);
  if (!read) {
    std::fprintf(stderr, "[epub] WARNING: Could not read image %s: %s\n", entry.source.string().c_str(),
                 read.error().c_str());
    applog::log("epub", "WARNING: Could not read image " + entry.source.string() + ": " + read.error());
    return err("The picture \"" + name + "\" could not be read, so the e-book leaves it out.");
  }
  std::string bytes = std::move(*read);
  const std::string mime = pictures::sniff_mime_type(bytes);
  const Format format = format_of(mime, bytes);
  if (format == Format::svg && !pictures::svg_is_self_contained(bytes)) {
    return err("The drawing \"" + name +
               "\" declares a document type or entities, which an e-book may not carry, so the e-book leaves it out.");
  }
  if (format == Format::svg) {
    // A drawing that could run code would need the book declared scripted, which stores refuse.
    auto scriptless = without_scripts(bytes);
    if (!scriptless) {
      return err("The drawing \"" + name + "\" cannot be read because " + scriptless.error() +
                 ", so the e-book leaves it out.");
    }
    if (scriptless->changed) {
      applog::log("epub", "The drawing " + name + " goes into the e-book without its scripts.");
      bytes = std::move(scriptless->bytes);
    }
  }
  const std::optional<std::string> as_is = carried_ext(format);
  const bool decodable = format != Format::gif && format != Format::svg && format != Format::other;
  if (!as_is && !decodable) {
    return err("The picture \"" + name + "\" is not a picture an e-book can carry (" + mime +
               "), so the e-book leaves it out.");
  }
  if (decodable) {
    // A header claiming more pixels than any reader shows would cost seconds and gigabytes to scale.
    if (auto size = pictures::picture_size(bytes);
        size && (size->width > pictures::kMaxPictureSide || size->height > pictures::kMaxPictureSide)) {
      return err("The picture \"" + name + "\" claims " + std::to_string(size->width) + " × " +
                 std::to_string(size->height) + " pixels, more than " + std::to_string(pictures::kMaxPictureSide) +
                 " a side, so the e-book leaves it out.");
    }
  }
  const auto fade = params.fade_map.find(entry.package_path);
  std::optional<std::uint8_t> opacity;
  if (fade != params.fade_map.end()) opacity = fade->second;
  const std::string name_ext = package.has_extension() ? lower_ext(package) : "png";

  std::string ext;
  if (decodable || (opacity && format == Format::gif)) {
    if (auto encoded = reencoded(bytes, format, cap, opacity, ext_names(name_ext, "jpg"), params)) {
      bytes = std::move(encoded->bytes);
      ext = std::move(encoded->ext);
    } else {
      forget_vips_error();
    }
  }
  if (ext.empty()) {
    if (!as_is) {
      return err("The picture \"" + name + "\" could not be converted to a picture an e-book can carry, so the "
                 "e-book leaves it out.");
    }
    ext = *as_is;
  }
  std::string path = entry.package_path;
  if (!ext_names(name_ext, ext) || !package.has_extension()) {
    const std::string folder = package.has_parent_path() ? package.parent_path().string() : "OEBPS/Images";
    const std::string stem = package.stem().empty() ? "img" : package.stem().string();
    path = folder + "/" + stem + "." + ext;
  }
  const std::string media_type(mime_for_image_ext(ext));
  return DeliveredPicture{std::move(path), std::move(bytes), std::move(ext), media_type};
}

std::vector<Result<DeliveredPicture>> optimise_pictures(const OptimiseParams& params,
                                                         const std::vector<PictureEntry>& entries) {
  std::vector<Result<DeliveredPicture>> results;
  results.reserve(entries.size());
  if (entries.empty()) return results;
  const unsigned room = workers_with_room();
  // Without room for one picture the export ends as any that runs out of memory does, with the
  // command's sentence, before libvips could take the process down.
  if (room == 0) throw std::bad_alloc();
  if (room < kPictureWorkers) {
    for (const PictureEntry& entry : entries) results.push_back(optimise_picture(params, entry));
    return results;
  }
  std::vector<std::future<Result<DeliveredPicture>>> pending;
  pending.reserve(entries.size());
  for (const PictureEntry& entry : entries) {
    auto task = std::make_shared<std::packaged_task<Result<DeliveredPicture>()>>(
        [&params, &entry] { return optimise_picture(params, entry); });
    pending.push_back(task->get_future());
    asio::post(work_pool(), [task] { (*task)(); });
  }
  for (auto& future : pending) results.push_back(future.get());
  return results;
}

std::string_view ext_to_static(std::string_view ext) {
  const std::string lower = ascii_lower(ext);
  for (std::string_view known : {"png", "gif", "svg", "webp"}) {
    if (lower == known) return known;
  }
  return "jpg";
}

std::string_view mime_for_image_ext(std::string_view ext) {
  const std::string lower = ascii_lower(ext);
  if (lower == "jpg" || lower == "jpeg") return "image/jpeg";
  if (lower == "gif") return "image/gif";
  if (lower == "svg") return "image/svg+xml";
  if (lower == "webp") return "image/webp";
  if (lower == "avif") return "image/avif";
  return "image/png";
}

bool kindle_fadeable(std::string_view name) {
  const std::string ext = lower_ext(fs::path(name));
  return ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "webp";
}

std::string kindle_faded_cover_name(std::string_view name, std::uint8_t opacity) {
  const fs::path path(name);
  const std::string stem = path.stem().empty() ? "cover" : path.stem().string();
  const std::string ext = lower_ext(path);
  return stem + "-fade" + std::to_string(opacity) + "." + (ext == "jpg" || ext == "jpeg" ? "jpg" : "png");
}

}  // namespace tavlen::epub
