// Picture lookup over the file system: no state, safe on any thread.
#include "pictures/picture_lookup.h"

#include <cctype>
#include <string>
#include <system_error>

#include "common/digest.h"
#include "common/text.h"

namespace tavlen::pictures {

namespace fs = std::filesystem;

// The order decides which copy resolve answers when several folders hold the same name.
std::array<fs::path, 3> search_dirs(const fs::path& project_folder) {
  return {project_folder / ".tavlen-assets", project_folder / "Images", project_folder / "images"};
}

std::optional<fs::path> resolve(const fs::path& project_folder, std::string_view stored_name) {
  // Older projects stored relative paths, some written on Windows: only the last part counts.
  std::size_t cut = stored_name.find_last_of("/\\");
  // Both "Images/cat.png" and "Images\cat.png" give "cat.png"; "Images/" gives an empty part,
  // refused below.
  std::string_view last = cut == std::string_view::npos ? stored_name : stored_name.substr(cut + 1);
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  for (const fs::path& folder : search_dirs(project_folder)) {
    fs::path candidate = folder / fs::path(std::string(last));
    std::error_code ec;
    // A candidate that cannot be examined counts as absent, and the search goes on.
    if (fs::is_regular_file(candidate, ec)) return candidate;
  }
  return std::nullopt;
}

tavlen::Result<fs::path> ensure_internal_assets_dir(const fs::path& project_folder) {
  fs::path folder = project_folder / ".tavlen-assets";
  std::error_code ec;
  fs::create_directories(folder, ec);
  // create_directories reports no error for a folder that already exists, so ec alone decides.
  if (!ec) return folder;
  const std::string cannot = "The book's picture folder " + tavlen::path_text(folder) + " cannot be made: ";
  std::error_code ignored;
  // symlink_status sees a link itself, so even a dangling one counts as present, while
  // is_directory follows it.
  const fs::file_type there = fs::symlink_status(folder, ignored).type();
  if (there != fs::file_type::not_found && !fs::is_directory(folder, ignored)) {
    return tavlen::err(cannot + "a file of that name is in its place; move or rename it.");
  }
  return tavlen::err(cannot + ec.message() + ".");
}

bool hash_named_copy_is_bad(const fs::path& file) {
  std::string stem = file.stem().string();
  // A SHA-256 is 32 bytes, hence 64 hexadecimal digits. Testing the name first means other files
  // are never hashed.
  if (stem.size() != 64 || !tavlen::is_valid_utf8(stem)) return false;
  for (char c : stem) {
    if (!tavlen::is_ascii_xdigit(c)) return false;
  }
  auto digest = tavlen::sha256_file_hex(file.string());
  // An unreadable file proves nothing about its bytes, so it is not called bad.
  if (!digest) return false;
  // An upper-case name is lowered so that letter case alone does not count as damage.
  stem = tavlen::ascii_lower(stem);
  return *digest != stem;
}

}  // namespace tavlen::pictures
