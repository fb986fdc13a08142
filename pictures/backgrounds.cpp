// Backgrounds behind the workspace: the project's own and the window's.
#include "pictures/backgrounds.h"

#include <mutex>
#include <system_error>

#include "common/atomic_file.h"
#include "common/text.h"
#include "pictures/picture_store.h"
#include "project/project_settings.h"

namespace tavlen::pictures {

namespace fs = std::filesystem;
using tavlen::err;
using tavlen::Result;

namespace {

// Stores a chosen picture as a background, either for the open project or for the program's
// windows. Both setters send the source through read_background and hand the prepared picture to
// store_picture, but they keep it in different folders. The project's choice is recorded as a
// setting under this key, which get_project_bg_image reads back; the window's is only answered as
// a path.
constexpr std::string_view kBackgroundKey = "bg_image";

// The type check, the read and the conversion that both setters share; a refused type is
// answered before the file is read.
Result<PreparedPicture> read_background(const std::string& source_path) {
  std::string ext = source_extension(source_path, "png");
  if (!is_accepted_source_extension(ext)) return err("Unsupported image format: ." + ext);
  auto bytes = tavlen::read_chosen_file(source_path, kPictureFileLimit);
  if (!bytes) return err("Failed to read image: " + bytes.error());
  return image_for_project(ext, std::move(*bytes));
}

// The open project file; the caller holds the path lock.
std::optional<fs::path> open_project_file(const project::AppState& state) {
  // An empty path stands for no open project, and get_images_dir is then given none.
  if (state.project_path.empty()) return std::nullopt;
  return state.project_path;
}

}  // namespace

bool is_accepted_source_extension(const std::string& extension) {
  // The two literals are compared exactly, so the extension must come in lower case and without
  // its full stop.
  return is_storable_extension(extension) || extension == "heic" || extension == "heif";
}

Result<std::optional<std::string>> set_project_bg_image(project::AppState& state,
                                                         const std::optional<std::string>& source_path) {
  if (!source_path) {
    std::lock_guard db_lock(state.db_mutex);
    auto removed = project::delete_project_setting(state.db, kBackgroundKey);
    if (!removed) return removed.take_error();
    return std::optional<std::string>();
  }
  // Declared outside the block so that the name outlives the path lock. The setting is written
  // only after the picture is stored, so a failed read or store leaves the former background in
  // force.
  std::string name;
  {
    // Held from the folder lookup until the picture is stored, so that the project path read here
    // still applies when the file is written.
    std::lock_guard path_lock(state.project_path_mutex);
    auto images_dir = get_images_dir(open_project_file(state));
    if (!images_dir) return images_dir.take_error();
    auto picture = read_background(*source_path);
    if (!picture) return picture.take_error();
    auto stored = store_picture(*images_dir, *picture);
    if (!stored) return err("Failed to store image: " + stored.error());
    name = *stored;
  }
  std::lock_guard db_lock(state.db_mutex);
  auto written = project::write_project_setting(state.db, kBackgroundKey, name);
  if (!written) return written.take_error();
  return std::optional<std::string>(name);
}

std::optional<std::string> get_project_bg_image(project::AppState& state) {
  std::lock_guard db_lock(state.db_mutex);
  auto value = project::read_project_setting(state.db, kBackgroundKey);
  // A failed read, a missing row and a blank value all end as none; the order of the tests keeps
  // each dereference valid.
  if (!value || !*value || tavlen::is_blank(**value)) return std::nullopt;
  return **value;
}

Result<std::string> set_bg_image(const std::string& source_path, const Result<fs::path>& app_data_dir) {
  // The picture is read before the folder is touched, so a refused source creates nothing and
  // removes nothing.
  auto picture = read_background(source_path);
  if (!picture) return picture.take_error();
  if (!app_data_dir) return app_data_dir.take_error();
  fs::path folder = *app_data_dir / "backgrounds";
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return err("Cannot create backgrounds dir: " + ec.message());
  auto stored = store_picture(folder, *picture);
  // Returning here, ahead of the clean-up, keeps the earlier pictures when the new one could not
  // be stored.
  if (!stored) return err("Failed to store image: " + stored.error());
  // Every window shares this folder; each call leaves only its own picture there.
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    if (it->path().filename() == *stored) continue;
    // A separate error code, because the loop stops once `ec` is set: one file that cannot be
    // removed must not spare the rest.
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
  return tavlen::path_text(folder / *stored);
}

}  // namespace tavlen::pictures
