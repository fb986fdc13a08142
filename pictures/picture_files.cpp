// The picture commands' operations.
#include "pictures/picture_files.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <system_error>

#include "common/atomic_file.h"
#include "common/text.h"
#include "pictures/image_names.h"
#include "pictures/picture_convert.h"
#include "pictures/picture_lookup.h"
#include "pictures/picture_store.h"
#include "pictures/web_fetch.h"
#include "platform/platform.h"

namespace tavlen::pictures {

namespace fs = std::filesystem;
using tavlen::err;
using tavlen::Result;
using tavlen::Status;

namespace {

// An empty project path stands for no open project. This helper takes no lock, so its callers hold
// project_path_mutex around it.
std::optional<fs::path> open_project(project::AppState& state) {
  if (state.project_path.empty()) return std::nullopt;
  return state.project_path;
}

// Stores prepared bytes and, when a display name is given, records it unless one is set. The
// caller holds the project-path lock; the database lock is taken here, inside it.
Result<std::string> store_and_name(project::AppState& state, const fs::path& images_dir, const PreparedPicture& picture,
                                   const std::optional<std::string>& display_name) {
  // The stored name is known only once store_picture answers, so the display name is recorded
  // after it, and a failed store leaves the database untouched.
  auto name = store_picture(images_dir, picture);
  if (!name) return name.take_error();
  if (display_name) {
    std::lock_guard db_lock(state.db_mutex);
    set_image_name_if_unset(state.db, *name, *display_name);
  }
  return name;
}



}  // namespace

Result<std::string> upload_image(project::AppState& state, const std::string& source_path) {
  // Held until the display name is recorded, so the picture and its name land in the same project.
  std::lock_guard path_lock(state.project_path_mutex);
  auto images_dir = get_images_dir(open_project(state));
  if (!images_dir) return images_dir.take_error();
  std::string ext = source_extension(source_path, "png");
  // The two HEIC endings are tested apart from the storable ones: such a file is accepted here but
  // never stored as it is, since image_for_project hands back a JPEG.
  if (!is_storable_extension(ext) && ext != "heic" && ext != "heif") return err("Unsupported image format: ." + ext);
  auto bytes = tavlen::read_chosen_file(source_path, kPictureFileLimit);
  if (!bytes) return err("Failed to read image: " + bytes.error());
  auto picture = image_for_project(ext, std::move(*bytes));
  if (!picture) return picture.take_error();
  auto stored = store_picture(*images_dir, *picture);
  if (!stored) return err("Failed to write image: " + stored.error());
  // A path that yields no display name is no failure: the picture stays stored and its name is
  // still answered.
  if (auto display = derive_display_name_from_path(source_path)) {
    std::lock_guard db_lock(state.db_mutex);
    set_image_name_if_unset(state.db, *stored, *display);
  }
  return stored;
}

Result<std::string> upload_image_bytes(project::AppState& state, const std::string& bytes, const std::string& extension,
                                       const std::optional<std::string>& original_filename) {
  std::lock_guard path_lock(state.project_path_mutex);
  auto images_dir = get_images_dir(open_project(state));
  if (!images_dir) return images_dir.take_error();
  auto picture = image_for_project(extension, bytes);
  if (!picture) return picture.take_error();
  // Stays empty when no file name is given or none can be derived from it; store_and_name then
  // skips the database.
  std::optional<std::string> display;
  if (original_filename) display = derive_display_name_from_path(*original_filename);
  return store_and_name(state, *images_dir, *picture, display);
}

Result<std::string> paste_clipboard_image(project::AppState& state,
                                          const std::function<Result<registry::ClipboardPicture>()>& read_clipboard) {
  std::lock_guard path_lock(state.project_path_mutex);
  auto images_dir = get_images_dir(open_project(state));
  if (!images_dir) return images_dir.take_error();
  // Calling an empty std::function would throw std::bad_function_call, so it is tested first.
  if (!read_clipboard)
    return err("The clipboard contents were not available in the requested format or the clipboard is empty.");
  auto clip = read_clipboard();
  if (!clip) return clip.take_error();
  // The pixels must fill the size the clipboard claims, at 4 bytes each: 100 x 50 needs 20,000
  // bytes, and a shorter buffer fails here before anything is stored.
  auto png = rgba_to_png(clip->width, clip->height, clip->rgba);
  if (!png) return png.take_error();
  // Clipboard pixels come without a file name, so no display name is recorded.
  return store_and_name(state, *images_dir, PreparedPicture{"png", std::move(*png)}, std::nullopt);
}

Result<std::string> fetch_and_upload_image(project::AppState& state, const std::string& url,
                                           const tavlen::HttpOptions& options) {
  if (!is_web_address(url)) return err("Only http/https URLs are supported");
  // Copies taken under the lock and used after it is released: the folder to store in, and the
  // project file to compare with once the download is over.
  fs::path images_dir, project_file;
  {
    std::lock_guard path_lock(state.project_path_mutex);
    auto dir = get_images_dir(open_project(state));
    if (!dir) return dir.take_error();
    images_dir = *dir;
    project_file = state.project_path;
  }
  auto picture = fetch_picture(url, options);  // no lock while the network is awaited
  if (!picture) return picture.take_error();
  // Runs without the path lock and writes to the folder copied earlier, even if another project
  // has been opened since.
  auto name = store_picture(images_dir, *picture);
  if (!name) return name.take_error();
  // Without a "?" find gives npos and substr keeps the whole address; with one, an ending such as
  // "cat.png?w=200" becomes "cat.png".
  auto display = derive_display_name_from_path(std::string_view(url).substr(0, url.find('?')));
  if (display) {
    // Taken again and kept through the database write, so the project cannot change between the
    // comparison and the recording.
    std::lock_guard path_lock(state.project_path_mutex);
    // The name belongs to the project whose folder holds the picture; after a switch it is left out.
    if (state.project_path == project_file) {
      std::lock_guard db_lock(state.db_mutex);
      set_image_name_if_unset(state.db, *name, *display);
    }
  }
  return name;
}

Result<std::vector<std::string>> list_images(project::AppState& state) {
  std::lock_guard path_lock(state.project_path_mutex);
  auto images_dir = get_images_dir(open_project(state));
  if (!images_dir) return images_dir.take_error();
  std::set<std::string> names;
  // search_dirs wants the project folder, which is the parent of the picture folder.
  for (const fs::path& folder : search_dirs(images_dir->parent_path())) {
    std::error_code ec;
    // A missing folder sets ec at once and is skipped. An error midway ends only that folder's
    // walk: names already gathered stay, and the next folder is still read.
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::string name = it->path().filename().string();
      if (tavlen::is_valid_utf8(name) && has_picture_ending(name)) names.insert(name);
    }
  }
  return std::vector<std::string>(names.begin(), names.end());
}

Status delete_image(project::AppState& state, const std::string& filename) {
  std::lock_guard path_lock(state.project_path_mutex);
  auto folder = project::project_folder_of(state.project_path);
  if (!folder) return folder.take_error();
  // Each round removes the first copy in search order, so the next resolve finds the copy in a
  // later folder, until none is left. A failed removal must return: resolve would find the same
  // file again and the loop would not end. A name with no file at all passes straight through
  // without an error.
  while (auto found = resolve(*folder, filename)) {
    std::error_code ec;
    fs::remove(*found, ec);
    if (ec) return err(ec.message());
  }
  // Reached only when no copy is found any more, so a picture whose removal failed keeps its
  // display name.
  std::lock_guard db_lock(state.db_mutex);
  (void)delete_image_name(state.db, filename);
  return {};
}

Result<std::string> get_image_path(project::AppState& state, const std::string& filename) {
  std::lock_guard path_lock(state.project_path_mutex);
  // Starts from the project folder rather than get_images_dir, because a lookup has no need for
  // the picture folder to be made.
  auto folder = project::project_folder_of(state.project_path);
  if (!folder) return folder.take_error();
  auto found = resolve(*folder, filename);
  if (!found) return err("Image not found: " + filename);
  return tavlen::path_text(*found);
}

Result<std::string> get_images_dir_path(project::AppState& state) {
  std::lock_guard path_lock(state.project_path_mutex);
  auto images_dir = get_images_dir(open_project(state));
  if (!images_dir) return images_dir.take_error();
  return tavlen::path_text(*images_dir);
}

std::vector<bool> project_images_exist(project::AppState& state, const std::vector<std::string>& filenames) {
  // Copied under the lock, then used without it: the file tests do not hold up other commands, and
  // all answers concern the same project even if it is switched meanwhile.
  std::optional<fs::path> folder;
  {
    std::lock_guard path_lock(state.project_path_mutex);
    auto root = project::project_folder_of(state.project_path);
    if (root) folder = *root;
  }
  std::vector<bool> exist;
  exist.reserve(filenames.size());
  // One answer per name, in the order given; without a project folder each is false.
  for (const std::string& name : filenames) exist.push_back(folder && !name.empty() && resolve(*folder, name).has_value());
  return exist;
}

PictureOpener system_picture_opener() {
  return [](const fs::path& file, bool reveal) {
    return reveal ? platform::reveal_path_in_file_manager(file) : platform::open_path_with_system(file);
  };
}

Status open_project_image(project::AppState& state, const std::string& name, bool reveal, const PictureOpener& opener) {
  // The name is joined to the folder as it stands, without resolve's cut to the last part, so
  // separators are refused outright. The ".." test matches anywhere, so "a..b.png" is refused too.
  if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos)
    return err("Not an image in this project");
  std::lock_guard path_lock(state.project_path_mutex);
  auto images_dir = get_images_dir(open_project(state));
  if (!images_dir) return images_dir.take_error();
  fs::path file = *images_dir / name;
  std::error_code ec;
  // Only this folder is tested, not the two older ones. With ec, a file system error counts as
  // missing instead of throwing.
  if (!fs::is_regular_file(file, ec)) return err(name + " is missing from the project");
  return opener(file, reveal);
}

}  // namespace tavlen::pictures
