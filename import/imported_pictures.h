// Imported pictures: storing the picture bytes an importer meets in the project's picture store,
// their size read from the file's header, and the removal of a failed import's pictures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/database.h"
#include "project/services.h"

namespace tavlen::import {

// Pictures of other types are decoded to be stored as PNG; one whose header names more pixels
// than this is refused before decoding (a few hundred bytes of BMP can claim gigabytes).
inline constexpr std::uint64_t kMaxConvertedPixels = 100'000'000;

// A stored picture: its name in the picture folder, and its size when the header shows it.
struct SavedImage {
  std::string name;
  std::optional<std::pair<std::uint32_t, std::uint32_t>> size;  // (width, height) in pixels
};

// The size a picture's header gives, for the four types stored unchanged (PNG, GIF, JPEG, WebP
// with a "VP8X" or "VP8 " chunk); none when it shows none.
std::optional<std::pair<std::uint32_t, std::uint32_t>> header_size(std::string_view bytes);

// Stores picture bytes in `images_dir` under the store's name "{sha256}.{ext}": PNG, JPEG, GIF
// and WebP unchanged, anything else libvips decodes as PNG. Answers none (and stores nothing)
// for bytes that are no picture, one too large to convert, or a file that cannot be written.
// The full path is appended to `created` only when this call made the file: equal bytes share
// one file, which may belong to other documents.
std::optional<SavedImage> save_image_bytes(std::string_view bytes, const std::filesystem::path& images_dir,
                                           std::vector<std::filesystem::path>& created);

// Removes the listed picture files of a failed import that no record of the project names
// (`pictures::used_picture_names` read through `db`); a file that cannot be removed, or a
// project that cannot be read, leaves the files where they are.
void cleanup_images(project::Database& db, const project::Services& services,
                    const std::vector<std::filesystem::path>& files);

}  // namespace tavlen::import
