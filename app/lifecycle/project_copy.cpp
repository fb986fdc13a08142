// Saving the open book as a new one and copying its database alone.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "app/lifecycle/lifecycle_steps.h"
#include "app/lifecycle/project_lifecycle.h"
#include "common/atomic_file.h"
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

// Takes away a temporary copy that did not become a book, with the side file SQLite may leave.
void discard(const fs::path& temporary) {
  std::error_code ignored;
  fs::remove_all(temporary, ignored);
  fs::remove(fs::path(temporary.native() + "-journal"), ignored);
}

// The open book's database copied to `file` under the database lock, and on the disk before it
// is given another name: a copy that is renamed must be whole.
// Failures name `shown`, the place the author chose, rather than the temporary file.
Status copy_database(project::AppState& state, const fs::path& file, const fs::path& shown) {
  {
    std::lock_guard lock(state.db_mutex);
    if (Status written = state.db.backup_to(file); !written) {
      return err("Could not write " + tavlen::path_text(shown) + ": " + written.error() + ".");
    }
  }
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 || ::fsync(fd) != 0) {
    std::string why = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return err("Could not write " + tavlen::path_text(shown) + ": " + why + ".");
  }
  ::close(fd);
  return {};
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
  // What a crash cut short in an earlier Save As with this name is no book of anyone's.
  tavlen::sweep_left_temporaries(parent_dir, trimmed);
  std::error_code ec;
  if (fs::exists(fs::symlink_status(new_folder, ec))) {
    return err("A folder named \"" + trimmed + "\" already exists at that location.");
  }
  const fs::path new_file = new_folder / (trimmed + ".tavlen");

  // The new book is made whole under a temporary name beside its own and then renamed, so a
  // crash or a kill in the middle leaves no half book under the name, and the name free.
  const fs::path staging = tavlen::temporary_beside(new_folder);
  auto failed = [&staging](std::string sentence) {
    discard(staging);
    return err(std::move(sentence));
  };
  // The book's folders first: a copy refused for a link or a pipe in them leaves no new folder.
  if (auto copied = project::copy_owned_content(*project_file, old_folder, staging, new_folder); !copied) {
    return failed(copied.error());
  }
  fs::create_directories(staging, ec);
  if (ec) return failed(ec.message());
  if (Status written = copy_database(state, staging / new_file.filename(), new_file); !written) {
    return failed(written.error());
  }
  if (Status moved = tavlen::move_into_place(staging, new_folder); !moved) {
    if (fs::exists(fs::symlink_status(new_folder, ec))) {
      return failed("A folder named \"" + trimmed + "\" already exists at that location.");
    }
    return failed("Could not save the book as " + tavlen::path_text(new_folder) + ": " + moved.error() + ".");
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
  const fs::path target(path);
  const std::string taken = "Could not save a copy as " + tavlen::path_text(target) +
                            ": a file of that name is there already. Choose another name.";
  // As SQLite's own copy did, an empty file (one a file dialog may have made) is taken over and
  // anything else is left as it is.
  std::error_code ec;
  const auto existing = fs::symlink_status(target, ec);
  const bool empty_file = fs::is_regular_file(existing) && fs::file_size(target, ec) == 0 && !ec;
  if (fs::exists(existing) && !empty_file) return err(taken);
  tavlen::sweep_left_temporaries(target.parent_path(), target.filename().string());
  // Written under a temporary name beside the target and renamed when whole: a copy cut short by
  // a crash opened as a book with most of its chapters gone, and held the name against the next.
  const fs::path temporary = tavlen::temporary_beside(target);
  if (Status written = copy_database(state, temporary, target); !written) {
    discard(temporary);
    return written;
  }
  Status moved;
  if (empty_file) {
    // Synced before and after the rename, as the move into place does.
    moved = tavlen::sync_to_disk(temporary);
    if (moved && ::rename(temporary.c_str(), target.c_str()) != 0) moved = err(std::strerror(errno));
    if (moved) moved = tavlen::sync_to_disk(target.parent_path().empty() ? fs::path(".") : target.parent_path());
  } else {
    moved = tavlen::move_into_place(temporary, target);
  }
  if (!moved) {
    discard(temporary);
    if (fs::exists(fs::symlink_status(target, ec))) return err(taken);
    return err("Could not save a copy as " + tavlen::path_text(target) + ": " + moved.error() + ".");
  }
  return {};
}

}  // namespace tavlen::app::lifecycle
