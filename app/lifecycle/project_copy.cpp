// Saving the open book as a new one and copying its database alone.
#include <algorithm>
#include <mutex>

#include "app/lifecycle/lifecycle_steps.h"
#include "app/lifecycle/project_lifecycle.h"
#include "common/chosen_file.h"
#include "common/text.h"
#include "project/book_files.h"
#include "project/owned_folders.h"

namespace tavlen::app::lifecycle {

namespace {

fs::path canonical_or_given(const fs::path& path) {
  std::error_code ec;
  fs::path canonical = fs::canonical(path, ec);
  return ec ? path : canonical;
}

// True when `inner` is `outer` or lies below it, comparing whole components.
bool is_within(const fs::path& inner, const fs::path& outer) {
  auto in = inner.begin(), out = outer.begin();
  for (; out != outer.end(); ++in, ++out) {
    if (in == inner.end() || *in != *out) return false;
  }
  return true;
}

}  // namespace

Result<Json> save_project_as(project::AppState& state, const std::string& name,
                             const std::string& parent_dir) {
  const std::string trimmed(tavlen::trim_white_space(name));
  if (auto checked = check_book_name(trimmed); !checked) return checked.take_error();
  if (auto checked = check_path_text(parent_dir); !checked) return checked.take_error();

  std::optional<fs::path> project_file = state.current_project_path();
  auto found = project::project_folder_of(project_file.value_or(fs::path{}));
  if (!found) return found.take_error();
  const fs::path old_folder = std::move(*found);

  if (is_within(canonical_or_given(parent_dir), canonical_or_given(old_folder))) {
    return err("Can't save into \"" + parent_dir +
               "\", which is inside the project's own folder and which would nest a copy of the "
               "project inside itself endlessly. Choose a location outside the current project "
               "folder.");
  }

  // A pipe or a file where the folder should be is named, not met as the system's bare words.
  if (Status sound = tavlen::check_destination(parent_dir, {}, tavlen::Destination::folder); !sound) {
    return sound.take_error();
  }

  const fs::path new_folder = fs::path(parent_dir) / trimmed;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(new_folder, ec))) {
    return err("A folder named \"" + trimmed + "\" already exists at that location.");
  }
  const fs::path new_file = new_folder / (trimmed + ".tavlen");

  // The book's folders first: a copy refused for a link or a pipe in them leaves no new folder.
  if (auto copied = project::copy_owned_content(*project_file, old_folder, new_folder); !copied) {
    return copied.take_error();
  }
  fs::create_directories(new_folder, ec);
  if (ec) return err(ec.message());
  {
    std::lock_guard lock(state.db_mutex);
    if (auto written = state.db.backup_to(new_file); !written) return written.take_error();
  }
  return Json{{"projectFolder", tavlen::path_text(new_folder)},
              {"dbPath", tavlen::path_text(new_file)}};
}

Status save_project_copy(project::AppState& state, const std::string& path) {
  // SQLite would copy into a pipe, a device or one of the book's own files as readily as into a
  // new file, and cut the path at a NUL.
  if (Status sound = project::check_export_destination(state.current_project_path(), path); !sound) return sound;
  // Without a book the stand-by database would be copied: a new, empty book that nobody asked for.
  if (!state.current_project_path()) return err("No project open");
  std::lock_guard lock(state.db_mutex);
  return state.db.backup_to(fs::path(path));
}

}  // namespace tavlen::app::lifecycle
