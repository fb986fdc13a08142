// Picture lookup: the picture folders of a project, in search order, turning a stored picture
// name into an existing file, and the damage test of content-addressed copies.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string_view>

#include "common/result.h"

namespace tavlen::pictures {

// ".tavlen-assets" (where new pictures go), then the older "Images" and "images", each inside
// the project folder, whether they exist or not.
std::array<std::filesystem::path, 3> search_dirs(const std::filesystem::path& project_folder);

// The first existing regular file (links followed) named like the last part of `stored_name`
// (parts split at "/" and "\") in the picture folders, in search order; nothing when there is
// none or the name has no file name ("", ".", "..", a trailing separator). Reads no file.
std::optional<std::filesystem::path> resolve(const std::filesystem::path& project_folder,
                                             std::string_view stored_name);

// Creates ".tavlen-assets" in the project folder (with missing parents) and answers its path;
// an existing folder is fine. The error is a sentence naming the folder: a file (or a link to
// anything but a folder) in its place is said so, any other failure in the file system's words.
tavlen::Result<std::filesystem::path> ensure_internal_assets_dir(
    const std::filesystem::path& project_folder);

// True only when the file's stem is 64 hexadecimal characters (either case) and the SHA-256 of
// its bytes is another value; false for any other name and for a file that cannot be read.
bool hash_named_copy_is_bad(const std::filesystem::path& file);

}  // namespace tavlen::pictures
