// The pictures of a package made ready for readers: each one read, told apart by its bytes,
// scaled down to the target's cap with the Lanczos-3 filter and encoded again as JPEG or PNG;
// background pictures of the Kindle target as copies blended into white. Pictures of a type no
// e-book may carry are left out with the reason.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "compile/compile_records.h"

namespace tavlen::epub {

// The largest width and height of the cover picture on every e-book target.
inline constexpr std::uint32_t kCoverCap = 2560;

// The largest width and height of every other picture: generic 1600, kindle 1236, apple 2048,
// kobo 1264; 0 (no cap) for print, whose package caps its pictures at what the printed page shows.
std::uint32_t body_cap_for(compile::ExportTarget target);

// The settings one build shares, read only, with every picture it optimises.
struct OptimiseParams {
  std::optional<std::string> cover_path;  // package path of the cover picture's entry
  std::uint32_t cover_cap = kCoverCap;    // 0: no cap
  std::uint32_t body_cap = 1600;          // 0: no cap
  std::map<std::string, std::uint8_t> fade_map;  // package path -> opacity in percent
  std::array<std::uint8_t, 3> fade_colour{255, 255, 255};
};

// One picture of the package: "OEBPS/Images/{name}" and the file it is read from.
struct PictureEntry {
  std::string package_path;
  std::filesystem::path source;
};

struct DeliveredPicture {
  std::string package_path;  // the listed path, or the same name with the extension of its new type
  std::string bytes;
  std::string extension;     // "jpg", "png", "gif", "svg" or "webp"
  std::string media_type;
};

// The picture as the package carries it. The error is the sentence that says why it is left out:
// its file cannot be read, or it is no picture of a type an e-book may carry (JPEG, PNG, GIF,
// SVG, WebP; BMP and TIFF pictures are carried as JPEG or PNG).
Result<DeliveredPicture> optimise_picture(const OptimiseParams& params, const PictureEntry& entry);

// Every entry optimised on the shared work pool, one task each; the results in the entries' order.
std::vector<Result<DeliveredPicture>> optimise_pictures(const OptimiseParams& params,
                                                         const std::vector<PictureEntry>& entries);

// One colour channel of a faded copy: the value blended into `into` at `opacity` percent (above
// 100 counts as 100), rounded half away from zero.
std::uint8_t faded_channel(std::uint8_t value, std::uint8_t opacity, std::uint8_t into);

// The canonical extension of an extension (any case): "jpg", "png", "gif", "svg" or "webp";
// "jpg" for anything else.
std::string_view ext_to_static(std::string_view ext);

// The media type of a picture extension (any case); "image/png" for an unknown one.
std::string_view mime_for_image_ext(std::string_view ext);

// Whether a faded copy can be made of the picture: its extension is jpg, jpeg, png or webp.
bool kindle_fadeable(std::string_view name);

// The name of the faded copy: "{stem}-fade{opacity}.jpg" for a JPEG, else ".png".
std::string kindle_faded_cover_name(std::string_view name, std::uint8_t opacity);

}  // namespace tavlen::epub
