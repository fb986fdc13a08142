// Page-sized copies of large pictures: the engine decodes every picture it is given whole, so a
// picture with more pixels than a page can show reaches it scaled down, and a few kilobytes that
// claim a huge picture cost no more memory than a page of it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace tavlen::typeset {

// The path the markup names a picture file by: its own; or, when the extension of its name names
// another format than its bytes show (PNG bytes in "photo.jpg", as a file renamed by hand or
// stored by an older version gives them), its own with the extension of that format added, since
// the engine picks its decoder by the name. `engine_picture_files` maps it to the file.
std::string engine_picture_path(const std::filesystem::path& file);

// The engine world's files for a run's picture files: each under its `engine_picture_path`, read from the file
// itself, or, for a JPEG, PNG, WebP or GIF picture larger than `max_side` pixels on a side, from a
// copy scaled to fit within `max_side` x `max_side`. A copy is made once per version of its file
// (path, size, modification time) in a folder of this process's own inside the private folder; a
// picture whose copy cannot be made goes as it is.
std::map<std::string, std::filesystem::path> engine_picture_files(const std::set<std::filesystem::path>& picture_files,
                                                                  std::uint32_t max_side);

}  // namespace tavlen::typeset
