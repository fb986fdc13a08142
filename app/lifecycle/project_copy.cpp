// Saving the open book as a new one, copying its database alone, and the guarded copy of the
// book's own folders.
#include <algorithm>
#include <mutex>

#include "app/commands/white_space.h"
#include "app/lifecycle/lifecycle_steps.h"
#include "app/lifecycle/project_lifecycle.h"
#include "common/text.h"
#include "project/backup_archive.h"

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
  const std::string trimmed(app::commands::trim_white_space(name));
  if (auto checked = check_book_name(trimmed); !checked) return checked.take_error();
  if (auto checked = check_path_text(parent_dir); !checked) return checked.take_error();

  std::optional<fs::path> project_file = state.current_project_path();
  if (!project_file) return err("No project open");
  const fs::path old_folder = project_file->parent_path();
  if (old_folder.empty()) return err("Cannot resolve project folder");

  if (is_within(canonical_or_given(parent_dir), canonical_or_given(old_folder))) {
    return err("Can't save into \"" + parent_dir +
               "\", which is inside the project's own folder and which would nest a copy of the "
               "project inside itself endlessly. Choose a location outside the current project "
               "folder.");
  }

  const fs::path new_folder = fs::path(parent_dir) / trimmed;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(new_folder, ec))) {
    return err("A folder named \"" + trimmed + "\" already exists at that location.");
  }
  const fs::path new_file = new_folder / (trimmed + ".tavlen");

  fs::create_directories(new_folder, ec);
  if (ec) return err(ec.message());
  if (auto copied = copy_owned_content(*project_file, old_folder, new_folder); !copied) {
    return copied.take_error();
  }
  {
    std::lock_guard lock(state.db_mutex);
    if (auto written = state.db.backup_to(new_file); !written) return written.take_error();
  }
  return Json{{"projectFolder", tavlen::path_text(new_folder)},
              {"dbPath", tavlen::path_text(new_file)}};
}

Status save_project_copy(project::AppState& state, const std::string& path) {
  if (auto checked = check_path_text(path); !checked) return checked;
  std::lock_guard lock(state.db_mutex);
  return state.db.backup_to(fs::path(path));
}

Status copy_owned_content(const fs::path& old_project_file, const fs::path& old_folder,
                          const fs::path& new_folder) {
  for (const auto& owned : project::backup::existing_owned_dirs(old_folder, old_project_file)) {
    const fs::path target = new_folder / owned.name;
    std::error_code ec;
    fs::create_directories(target, ec);
    if (ec) return err(ec.message());
    auto copied = copy_dir_filtered_inner(owned.path, target, 0,
                                          std::chrono::steady_clock::now() + kCopyBudget,
                                          owned.path);
    if (!copied) return copied;
  }
  return {};
}

Status copy_dir_filtered_inner(const fs::path& source, const fs::path& target, int depth,
                               std::chrono::steady_clock::time_point deadline,
                               const fs::path& base) {
  if (depth > kMaxCopyDepth) {
    const std::string runaway = runaway_folder_name(base, source);
    return err("The folder \"" + runaway + "\" contains folders nested inside each other more "
               "than " + std::to_string(kMaxCopyDepth) + " levels deep. That isn't real project "
               "content — it's a damaged folder left behind by an older version of Tavlen "
               "copying a project into itself. Move \"" + runaway + "\" out of \"" +
               tavlen::path_text(base) + "\" (to your Desktop, say) or delete it, then try "
               "again. Your actual project isn't affected.");
  }
  if (std::chrono::steady_clock::now() > deadline) {
    return err("Gave up after " +
               std::to_string(std::chrono::duration_cast<std::chrono::minutes>(kCopyBudget).count()) +
               " minutes while still copying \"" + runaway_folder_name(base, source) +
               "\". There is far more in \"" + tavlen::path_text(base) +
               "\" than a project folder should hold — check that this project's .tavlen file "
               "lives in its own folder, alongside only its own Images/research folders.");
  }

  std::error_code ec;
  fs::directory_iterator it(source, ec);
  if (ec) return err(ec.message());
  for (fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) return err(ec.message());
    const fs::path entry = it->path();
    const fs::path entry_target = target / entry.filename();
    if (fs::is_directory(entry, ec)) {
      fs::create_directories(entry_target, ec);
      if (ec) return err(ec.message());
      auto copied = copy_dir_filtered_inner(entry, entry_target, depth + 1, deadline, base);
      if (!copied) return copied;
    } else {
      fs::copy_file(entry, entry_target, fs::copy_options::overwrite_existing, ec);
      if (ec) return err(ec.message());
    }
  }
  return {};
}

std::string runaway_folder_name(const fs::path& base, const fs::path& path) {
  const fs::path relative = path.lexically_relative(base);
  if (relative.empty() || relative == "." || *relative.begin() == "..") {
    return tavlen::path_text(path);
  }
  return tavlen::path_text(*relative.begin());
}

}  // namespace tavlen::app::lifecycle
